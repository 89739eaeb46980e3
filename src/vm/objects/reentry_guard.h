// The bound on native re-entry: a conversion or property read that calls
// script code which converts or reads the same object again would otherwise
// recurse until the native stack overflows. Every such call site holds a
// guard; past kMaxReentryDepth nested guards the innermost refuses with a
// RangeError, and the operation returns status 2 like any thrown error.
#pragma once

inline constexpr int kMaxReentryDepth = 200;

extern int g_reentryDepth;

class ReentryGuard {
public:
    ReentryGuard() { ++g_reentryDepth; }
    ~ReentryGuard() { --g_reentryDepth; }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    // False (and a RangeError pending) when the bound is passed.
    bool Admitted() const;
};
