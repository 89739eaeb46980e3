// Networking as the engine uses it: the built-ins' registrar, the per-step
// pass that raises the networking events, the shut-down and the reset
// (src/io/network).
#pragma once

void InitNetworkingFunctions();
// Networking events (raised directly).
void ProcessNetworking();
void QuitNetworkingFunctions();
// Every socket and server freed, the reliable layer emptied, the settings as
// at start (a fresh start).
void Network_Reset();
