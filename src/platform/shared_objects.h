// The shared objects mapped into the process, and keeping them mapped: the
// GL driver that making a context loads must outlive SDL's closing of the
// video, or the blocks it set up once for itself belong to no mapped library
// at exit and read as leaks to a leak checker.
#pragma once

#include <set>
#include <string>

// The paths of the shared objects mapped in this process now.
std::set<std::string> LoadedSharedObjects();

// Reopens, never to be unloaded, every object mapped now that was not in
// `before`.
void PinSharedObjectsLoadedSince(const std::set<std::string>& before);
