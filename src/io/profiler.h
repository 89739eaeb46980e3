// CProfiler: where the frame's time goes. Regions bracketed by Push and Pop
// (while g_bProfile is set, core/base/profile.h) build a call tree of timed
// nodes; the tree is reported as text ("-profiledump", at an interval and at
// the end) and as a binary block in the debugger's ping reply. Every time is
// net of the profiler's own cost: each Push measures itself and that
// overhead is taken off every start time and frame time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/profile.h"

class IBuffer;

class CProfiler {
public:
    // One node of the call tree; index 0 is the root (key 0).
    struct Node {
        int64_t calls;
        int64_t total;       // microseconds, summed
        uint32_t key;        // kind << 28 | id
        int32_t firstChild;  // -1 none
        int32_t nextSibling; // -1 none
        uint32_t frameTime;  // microseconds since the frame log last took it
    };
    static_assert(sizeof(Node) == 32, "nodes are 32 bytes");

    // Frame-log indices are 16 bits each: a tree past this many nodes is not
    // logged (once warned) rather than logged with truncated links.
    static constexpr int kMaxLoggedNodes = 65535;

    // `path` null or empty: no report file. A path without a folder goes to
    // the save area.
    void Init(const char* path, int intervalSeconds);
    void Enable(bool on);
    void Pause(bool on);
    void BeginFrame();
    void EndFrame();
    void BeginStep();
    void EndStep();
    void Push(int kind, int id);
    // Ignored when nothing is open.
    void Pop();
    void AddNodeDirect(int kind, int id, int64_t microseconds);
    // Appends the binary block for the debugger's ping and resets the counters.
    void WriteProfileData(IBuffer* buffer);
    // Writes the text report when a report file was asked for.
    void ProfileDump();
    // The report as text (what ProfileDump writes).
    std::string ReportText();
    void ResetData();
    // Frees everything; the profiler is as never initialised.
    void Clean();

    bool Initialised() const { return m_initialised; }
    bool Enabled() const { return m_enabled; }
    bool Paused() const { return m_paused; }
    bool InFrame() const { return m_inFrame; }
    int NodeCount() const { return static_cast<int>(m_nodes.size()); }
    const Node& NodeAt(int index) const { return m_nodes[static_cast<size_t>(index)]; }
    int Depth() const { return static_cast<int>(m_stack.size()); }
    int FramesCounted() const { return m_frames; }
    const std::vector<uint32_t>& FrameLog() const { return m_frameLog; }

    // The key code by which a node is written outside the profiler.
    static uint32_t KeyCode(uint32_t key) { return (key & 0x0FFFFFFFu) + (key >> 28) * 100000u; }
    // The name of a node's region in the report ("<?>" when unknown).
    static std::string NodeName(uint32_t key);

private:
    struct Entry {
        int kind;
        int id;
        int node;
        int64_t start;
    };
    int FindOrAddChild(uint32_t key);
    void AppendFrameLog();

    int64_t m_overhead = 0;
    std::vector<Entry> m_stack;
    std::vector<Node> m_nodes;
    bool m_initialised = false;
    bool m_enabled = false;
    bool m_paused = false;
    bool m_inFrame = false;
    bool m_frameLogOn = false;
    bool m_dumpToFile = false;
    bool m_logRefusedWarned = false;
    std::string m_path;
    int64_t m_lastDump = 0;
    int32_t m_interval = 0;
    int32_t m_frames = 0;
    int64_t m_frameStart = 0;
    int64_t m_frameTotal = 0;
    int64_t m_elapsedTotal = 0;
    int64_t m_stepStart = 0;
    int64_t m_stepTotal = 0;
    int64_t m_lastStep = 0;
    int32_t m_current = 0;
    std::vector<uint32_t> m_frameLog;
};

extern CProfiler g_Profiler;

// The engine's entry points: the report at the end of the game, the
// clean-up at shut-down, and the start of a run (no profiler for a data
// file built for debugging until the debugger enables it).
void Profiler_Start();
void Profiler_ProfileDump();
void Profiler_Clean();
// Fills the regions' hooks (core/base/profile.h).
void Profiler_InstallHooks();
// Back to a fresh program's state.
void Profiler_Reset();
