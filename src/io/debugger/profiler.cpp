// The profiler: its call tree, frame and step brackets, the frame log, the
// binary block for the debugger and the text report.
//
// What must stay true: Push and Pop allocate nothing once the arrays have
// grown to the game's shape (they grow by doubling and are cleared, never
// freed, between frames); a Pop with nothing open is ignored; the current
// node is always the node of the top stack entry, or the root.
#include "io/profiler.h"
#include "io/debugger.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/base/console.h"
#include "core/os/load_save.h"
#include "core/os/timing.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_settings.h"
#include "core/values/buffer.h"
#include "core/values/code.h"

// Every Profiler_* function below and the push/pop hooks installed by Profiler_InstallHooks act on
// this one instance.
CProfiler g_Profiler;

namespace {

// Capacities Init reserves up front, so the first frames need not grow the node, stack and
// frame-log arrays.
constexpr int kInitialNodes = 128;
constexpr int kInitialStack = 10;
constexpr int kInitialFrameLog = 32768;
// This runtime's platform as the report names it (os_type answers 1).
constexpr const char* kPlatformName = "Linux";

// Indexed by eProfileRegion_* id, so the entries must stay in the enum's order; NodeName prints
// them in brackets, as "[HandleStep]".
const char* const kEngineRegionNames[eProfileRegion_Count] = {
    "HandleCollision",
    "Collision_Instance",
    "Compute_BoundingBox",
    "PreciseCollision",
    "HandleStep",
    "HandleInstanceMovement",
    "PhysicsWorldUpdate",
    "UpdateActiveLists",
    "HandleAlarm",
    "HandleMouse",
    "HandleOther",
    "ParticleSystem_UpdateAll",
    "DrawRoom",
    "DrawTheRoom",
    "GraphicsFlush",
    "SpriteDraw",
    "SpriteDrawSimple",
    "SoundTick",
    "ProcessMessages",
    "Mainloop_Process",
    "RoomSpeedSync",
    "DoAStep",
    "RoundTrip",
    "ProfileCode",
    "TickDebugger",
    "Start_Frame",
    "End_Frame",
};

// Kind goes in the top 4 bits and id in the low 28, so kind 2 with id 5 gives 0x20000005; NodeName
// splits a key the same way.
uint32_t MakeKey(int kind, int id) {
    return (static_cast<uint32_t>(kind) << 28) | (static_cast<uint32_t>(id) & 0x0FFFFFFFu);
}

// Writes the least significant byte first whatever the host order: 0x01020304 goes out as 04 03 02
// 01.
void PutU32(IBuffer* buffer, uint32_t value) {
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    buffer->Write(bytes, 1, 4);
}

// The float's raw bits are copied with memcpy and then written as a little-endian word.
void PutF32(IBuffer* buffer, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutU32(buffer, bits);
}

// One line of the report, cut to 1022 characters.
void WriteLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLine(std::string& out, const char* format, ...) {
    // vsnprintf stops at 1022 characters plus the terminator, so a longer line is truncated.
    char line[1023];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
    out += '\n';
}

} // namespace

void CProfiler::Init(const char* path, int intervalSeconds) {
    // A non-empty path selects file-dump mode: profiling starts enabled and no frame log is kept.
    // With no path, profiling waits for Enable, and frames are logged for the debugger unless
    // g_isNimbar is set.
    const bool toFile = path != nullptr && path[0] != '\0';
    m_initialised = true;
    m_enabled = toFile;
    m_dumpToFile = toFile;
    m_frameLogOn = !toFile && !g_isNimbar;
    m_path.clear();
    if (toFile) {
        // A bare file name is placed in the save area by LoadSave::_GetSaveFileName, or kept as
        // given if that fails; a name containing '/' is used unchanged.
        if (std::strchr(path, '/') == nullptr) {
            char placed[4096];
            m_path = LoadSave::_GetSaveFileName(placed, sizeof placed, path) ? placed : path;
        } else {
            m_path = path;
        }
    }
    m_interval = intervalSeconds;
    m_nodes.reserve(kInitialNodes);
    m_stack.reserve(kInitialStack);
    m_frameLog.clear();
    if (m_frameLogOn) m_frameLog.reserve(kInitialFrameLog);
    m_lastDump = 0;
    m_frameStart = 0;
    // ResetData creates the root node, so Push has a tree to work on; g_bProfile stays off until
    // BeginFrame turns it on.
    ResetData();
    g_bProfile = false;
}

void CProfiler::Enable(bool on) {
    // A data file built for debugging skips Init, yet the debugger may ask.
    if (on && !m_initialised) Init(nullptr, 0);
    m_enabled = on;
    // Switching on only takes effect at the next BeginFrame, which sets g_bProfile; switching off
    // clears it at once.
    if (!on) g_bProfile = false;
}

void CProfiler::Pause(bool on) {
    m_paused = on;
    // While paused, BeginFrame keeps g_bProfile off and zeroes m_frameStart, so the paused time
    // never enters m_elapsedTotal.
    if (on) g_bProfile = false;
}

// Walks the current node's child list; a key not found becomes a new node appended after the last
// child, so children keep first-seen order.
int CProfiler::FindOrAddChild(uint32_t key) {
    Node& parent = m_nodes[static_cast<size_t>(m_current)];
    int last = -1;
    for (int i = parent.firstChild; i >= 0; i = m_nodes[static_cast<size_t>(i)].nextSibling) {
        if (m_nodes[static_cast<size_t>(i)].key == key) return i;
        last = i;
    }
    const int index = static_cast<int>(m_nodes.size());
    m_nodes.push_back(Node{0, 0, key, -1, -1, 0}); // may move `parent`
    if (last < 0)
        m_nodes[static_cast<size_t>(m_current)].firstChild = index;
    else
        m_nodes[static_cast<size_t>(last)].nextSibling = index;
    return index;
}

void CProfiler::Push(int kind, int id) {
    if (m_nodes.empty()) return; // never initialised
    // The time Push itself takes is added to m_overhead. Start is stored as t1 minus the overhead
    // so far. Example: overhead 10 at t1 = 1000 stores 990; nested pushes add 5 more overhead; a
    // Pop at 1100 gives 1100 − 15 − 990 = 95. That is the 100 µs span without the instrumentation
    // inside it.
    const int64_t t0 = Timing_Time();
    const int node = FindOrAddChild(MakeKey(kind, id));
    m_current = node;
    m_stack.push_back(Entry{kind, id, node, 0});
    const int64_t t1 = Timing_Time();
    m_overhead += t1 - t0;
    m_stack.back().start = t1 - m_overhead;
}

void CProfiler::Pop() {
    if (m_stack.empty()) return;
    const Entry top = m_stack.back();
    m_stack.pop_back();
    int64_t elapsed = Timing_Time() - m_overhead - top.start;
    // Clamped so that a span smaller than its overhead correction adds nothing rather than a
    // negative time.
    if (elapsed < 0) elapsed = 0;
    Node& node = m_nodes[static_cast<size_t>(top.node)];
    node.calls += 1;
    node.total += elapsed;
    node.frameTime += static_cast<uint32_t>(elapsed);
    // Falls back to root index 0 when the stack empties, which keeps m_current the node of the top
    // entry.
    m_current = m_stack.empty() ? 0 : m_stack.back().node;
}

// Credits a duration measured elsewhere to a child of the current node without opening a stack
// entry; it does nothing unless a frame is being profiled.
void CProfiler::AddNodeDirect(int kind, int id, int64_t microseconds) {
    if (!g_bProfile || m_nodes.empty()) return;
    Node& node = m_nodes[static_cast<size_t>(FindOrAddChild(MakeKey(kind, id)))];
    node.calls += 1;
    node.total += microseconds;
    node.frameTime += static_cast<uint32_t>(microseconds);
}

void CProfiler::BeginStep() {
    if (!g_bProfile) return;
    // Overhead-adjusted like Push's start, so instrumentation inside the step is excluded when
    // EndStep subtracts the then-current overhead.
    m_stepStart = Timing_Time() - m_overhead;
    // Zeroed so a frame with no EndStep logs a step time of 0.
    m_lastStep = 0;
    Push(eProfile_Engine, eProfileRegion_DoAStep);
}

void CProfiler::EndStep() {
    if (!g_bProfile) return;
    Pop();
    m_lastStep = Timing_Time() - m_overhead - m_stepStart;
    m_stepTotal += m_lastStep;
}

void CProfiler::BeginFrame() {
    if (m_enabled && m_initialised) {
        g_bProfile = !m_paused;
        if (!m_paused) {
            m_inFrame = true;
            // Hands the previous frame's overhead to g_ProfileCodeTime before the new frame's
            // count starts from 0.
            g_ProfileCodeTime = m_overhead;
            m_overhead = 0;
            // Entries left open by the last frame are dropped, so each frame's tree walk starts at
            // the root.
            m_stack.clear();
            m_current = 0;
            const int64_t now = Timing_Time();
            // The time between frame starts accumulates, except for the first frame after enabling
            // or pausing, when m_frameStart is 0.
            if (m_frameStart != 0) m_elapsedTotal += now - m_frameStart;
            m_frameStart = now;
            return;
        }
    }
    g_bProfile = false;
    m_frameStart = 0;
}

void CProfiler::EndFrame() {
    m_inFrame = false;
    if (!g_bProfile) return;
    ++m_frames;
    const int64_t now = Timing_Time();
    const int64_t frameTime = now - m_frameStart - m_overhead;
    m_frameTotal += frameTime;
    if (m_frameLogOn) {
        if (static_cast<int>(m_nodes.size()) > kMaxLoggedNodes) {
            if (!m_logRefusedWarned)
                dbg_csol->Output("Profiler: more than %d regions, frames are no longer logged\n",
                                 kMaxLoggedNodes);
            m_logRefusedWarned = true;
        } else {
            // Each frame record is three header words (frame time, last step, node count) followed
            // by three words per node. When only the root exists, the node words are left out.
            m_frameLog.push_back(static_cast<uint32_t>(frameTime));
            m_frameLog.push_back(static_cast<uint32_t>(m_lastStep));
            m_frameLog.push_back(static_cast<uint32_t>(m_nodes.size()));
            if (m_nodes.size() > 1) {
                for (Node& n : m_nodes) {
                    m_frameLog.push_back(KeyCode(n.key));
                    m_frameLog.push_back(n.frameTime);
                    n.frameTime = 0;
                    // Both links are packed into one word, next sibling in the high half and first
                    // child in the low half; a -1 link reads as 0xFFFF in its half.
                    m_frameLog.push_back((static_cast<uint32_t>(n.nextSibling) << 16) |
                                         (static_cast<uint32_t>(n.firstChild) & 0xFFFFu));
                }
            }
        }
    }
    // The first frame only starts the interval clock. After that, with an interval of 5, a dump
    // happens once more than 5,000,000 µs have passed since the last one.
    if (m_dumpToFile && m_interval > 0) {
        if (m_frames == 1) {
            m_lastDump = now;
        } else if (now - m_lastDump > static_cast<int64_t>(m_interval) * 1000000) {
            ProfileDump();
            m_lastDump = now;
        }
    }
}

void CProfiler::WriteProfileData(IBuffer* buffer) {
    // A lone zero word tells the debugger there is nothing to read: a frame is still open, or none
    // has finished.
    if (m_inFrame || m_frames == 0) {
        PutU32(buffer, 0);
        return;
    }
    // 4 bytes per word: 6 fixed words (frame count, three totals, node count, log flag), 5 per
    // node, then the log. With 3 nodes and 90 log words this is 4 × (6 + 15 + 90) = 444 bytes.
    Debug_ReserveReply(
        buffer, 4 * (6 + 5 * static_cast<int64_t>(m_nodes.size()) + static_cast<int64_t>(m_frameLog.size())));
    PutU32(buffer, static_cast<uint32_t>(m_frames));
    PutF32(buffer, static_cast<float>(static_cast<double>(m_frameTotal) * 0.001));
    PutF32(buffer, static_cast<float>(static_cast<double>(m_stepTotal) * 0.001));
    PutF32(buffer, static_cast<float>(static_cast<double>(m_elapsedTotal) * 0.001));
    PutU32(buffer, static_cast<uint32_t>(m_nodes.size()));
    if (m_nodes.size() > 1) {
        for (const Node& n : m_nodes) {
            PutU32(buffer, KeyCode(n.key));
            PutU32(buffer, static_cast<uint32_t>(n.calls));
            PutU32(buffer, static_cast<uint32_t>(n.total));
            PutU32(buffer, static_cast<uint32_t>(n.firstChild));
            PutU32(buffer, static_cast<uint32_t>(n.nextSibling));
        }
    }
    if (m_frameLogOn) {
        PutU32(buffer, 1);
        for (uint32_t word : m_frameLog) PutU32(buffer, word);
        m_frameLog.clear();
    } else {
        PutU32(buffer, 0);
    }
    // Totals and tree are cleared after each send, so every block covers only the frames since the
    // previous one.
    ResetData();
}

void CProfiler::ResetData() {
    m_frames = 0;
    m_frameTotal = 0;
    m_stepTotal = 0;
    m_elapsedTotal = 0;
    m_lastStep = 0;
    m_stack.clear();
    m_nodes.clear();
    // Index 0 is the root with key 0; ReportText skips it and Push hangs everything beneath it.
    m_nodes.push_back(Node{0, 0, 0, -1, -1, 0});
    m_current = 0;
}

std::string CProfiler::NodeName(uint32_t key) {
    const int kind = static_cast<int>(key >> 28);
    const int id = static_cast<int>(key & 0x0FFFFFFFu);
    if (kind == eProfile_Builtin) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = 0, flag = 0;
        // A builtin id the table cannot name falls through to "<?>".
        Code_Function_GET_the_function(id, &name, &routine, &argc, &flag);
        if (name != nullptr) return name;
    } else if (kind == eProfile_Code) {
        if (id < g_nCodeCurrEntry && g_ppCodeEntries != nullptr && g_ppCodeEntries[id] != nullptr &&
            g_ppCodeEntries[id]->m_pName != nullptr)
            return g_ppCodeEntries[id]->m_pName;
    } else if (kind == eProfile_Engine) {
        if (id < eProfileRegion_Count) return std::string("[") + kEngineRegionNames[id] + "]";
    }
    return "<?>";
}

std::string CProfiler::ReportText() {
    struct Merged {
        uint32_t key;
        int64_t calls;
        int64_t total;
    };
    std::vector<Merged> merged;
    // Nodes with the same key under different parents are merged, so a routine reached from two
    // callers is reported once with summed calls and time.
    for (size_t i = 1; i < m_nodes.size(); ++i) {
        const Node& n = m_nodes[i];
        auto it = std::find_if(merged.begin(), merged.end(), [&](const Merged& m) { return m.key == n.key; });
        if (it == merged.end())
            merged.push_back(Merged{n.key, n.calls, n.total});
        else
            it->calls += n.calls, it->total += n.total;
    }
    // Sorted by total time, largest first; stable_sort keeps first-seen order among equal totals.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Merged& a, const Merged& b) { return a.total > b.total; });
    // Treated as 1 when no frames were counted, so the per-frame columns never divide by zero.
    const double frames = m_frames > 0 ? m_frames : 1;
    std::string out;
    // The format's "\n" plus WriteLine's own newline leaves a blank line under the title.
    WriteLine(out, "%s (%s)\n", g_pGameName != nullptr ? g_pGameName : "", kPlatformName);
    WriteLine(out, "%-30s %d", "Frame Count:", m_frames);
    WriteLine(out, "%-30s %d", "Frame total ms:", static_cast<int>(m_frameTotal / 1000));
    // For example, 16,500,000 µs over 1000 frames prints 16500 total ms and 16.50 as the average.
    WriteLine(out, "%-30s %.2f",
              "Average frame time(ms):", static_cast<double>(m_frameTotal) * 0.001 / frames);
    WriteLine(out, "%-30s %.2f", "Average step time(ms):", static_cast<double>(m_stepTotal) * 0.001 / frames);
    WriteLine(out, "%s", "");
    WriteLine(out, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const Merged& m : merged) {
        const double perCall =
            m.calls > 0 ? static_cast<double>(m.total) / static_cast<double>(m.calls) : 0.0;
        WriteLine(out, "%-50s %-12.3f %-12.3f %.3f", NodeName(m.key).c_str(),
                  static_cast<double>(m.total) * 0.001 / frames, perCall * 0.001,
                  static_cast<double>(m.calls) / frames);
    }
    return out;
}

void CProfiler::ProfileDump() {
    if (!m_initialised || !m_dumpToFile) return;
    dbg_csol->Output("Dumping profile data to %s\n", m_path.c_str());
    // Opened with "w", so each dump replaces the file and it holds only the latest report.
    FILE* file = std::fopen(m_path.c_str(), "w");
    if (file == nullptr) {
        dbg_csol->Output("...FAILED to open file\n");
        return;
    }
    const std::string text = ReportText();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

void CProfiler::Clean() {
    *this = CProfiler{};
    g_bProfile = false;
}

void Profiler_Start() {
    // Only builds that are not debug builds start from the dump settings; debug builds wait for
    // the debugger's Enable.
    if (!g_DebugBuild) g_Profiler.Init(g_ProfileDumpFileName, g_ProfileDumpInterval);
}

void Profiler_ProfileDump() {
    g_Profiler.ProfileDump();
}

void Profiler_Clean() {
    g_Profiler.Clean();
}

void Profiler_InstallHooks() {
    // Routes the VM's push and pop instrumentation to the global profiler.
    g_ProfileHooks.push = [](int kind, int id) { g_Profiler.Push(kind, id); };
    g_ProfileHooks.pop = [] { g_Profiler.Pop(); };
}

void Profiler_Reset() {
    g_Profiler.Clean();
    Profile_Reset();
}
