// Networking as the engine uses it: the built-ins' registrar, the per-step
// pass that raises the networking events, and the shut-down. Answered by io's
// stand-ins (src/io/stand_ins.cpp) until networking lands.
#pragma once

void InitNetworkingFunctions();
// Networking events (raised directly).
void ProcessNetworking();
void QuitNetworkingFunctions();
