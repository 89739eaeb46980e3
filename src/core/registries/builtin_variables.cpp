// [SECTION] index: script arguments, fixed values, room and game control,
// game and files, cursor, captions, clock, errors, platform, registration
// tables.
//
// The global built-in variables: windows onto state other modules own (the
// run globals, the error report, the clock). The registration table fixes
// every variable's id; the routines that read the running room, the input
// state or the run's events live beside that state (their list:
// core/registries/builtin_variable_access.h).
#include "core/registries/builtin_variables.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/base/utf8.h"
#include "core/os/date_time.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/os/timing.h"
#include "core/os/timing_source.h"
#include "core/registries/builtin_variable_access.h"
#include "core/registries/display_hooks.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "core/settings/run_state.h"
#include "core/values/arguments.h"
#include "core/values/code.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "core/values/script.h"
#include "core/values/variable_names.h"

// Holds the getters and setters behind the global built-in variables, grouped into constant tables
// of registration rows. Each routine takes the calling instance, an index and a value. Getters
// fill the value through the shared helpers, which release what it held first. Setters convert the
// written value and store it in a global that another module owns. Each table is exposed as a
// span, and Variable_BuiltIn_AddRows registers a span's rows one by one in order, which is what
// gives each variable its id.
int32_t g_nStartGlobalVariables = 0;

namespace {

using namespace builtin_vars;

// [SECTION] script arguments

// The running call's argument i, or null when the call supplied fewer.
inline RValue* ArgumentAt(int i) {
    // Null when there is no argument vector or i is outside the supplied range: with 3 arguments,
    // indices 0 to 2 resolve, while 3 and any negative index (the no-index marker among them) give
    // null.
    return Argument != nullptr && i >= 0 && i < g_ArgumentCount ? &Argument[i] : nullptr;
}

bool GV_argument_relative(CInstance*, int, RValue* out) {
    return Put(out, Code_Main_GET_Argument_Relative() ? 1.0 : 0.0);
}

bool GV_argument(CInstance*, int index, RValue* out) {
    // The destination is freed before the check, so a missing argument leaves it undefined when
    // the error is shown and false is returned.
    FREE_RValue(out);
    const RValue* arg = ArgumentAt(index);
    if (arg == nullptr) {
        Error_Show_Action("illegal access of argument, argument is not provided to script", true);
        return false;
    }
    COPY_RValue(out, arg);
    return true;
}

// The whole value replaces argument i (0-15, else 0). The vector holds exactly
// the values the call supplied: an argument the call did not supply is not
// written (that slot does not exist).
bool SV_argument(CInstance*, int index, RValue* in) {
    // An index outside 0-15 writes slot 0: index 20 in a call with 2 arguments replaces argument
    // 0. A slot past the supplied count still gives null and false.
    RValue* arg = ArgumentAt(index >= 0 && index < 16 ? index : 0);
    if (arg == nullptr) return false;
    // Writing an argument onto itself would copy and free the same storage, so it returns at once.
    // Otherwise the copy is taken before the old value is freed, so the written value is held
    // before anything the argument owned is released.
    if (arg == in) return true;
    RValue copy;
    COPY_RValue(&copy, in);
    FREE_RValue(arg);
    RValue_MoveInto(arg, &copy);
    return true;
}

// Unlike GV_argument, a missing argument here reads as undefined with success and shows no error.
// `index` is passed on to GET_RValue rather than selecting the argument, which N fixes.
template <int N>
bool GV_argumentN(CInstance*, int index, RValue* out) {
    RValue* arg = ArgumentAt(N);
    if (arg == nullptr) {
        FREE_RValue(out);
        return true; // undefined
    }
    GET_RValue(out, arg, index);
    return true;
}

// False when the call supplied fewer than N + 1 arguments; nothing is written then.
template <int N>
bool SV_argumentN(CInstance*, int index, RValue* in) {
    RValue* arg = ArgumentAt(N);
    if (arg == nullptr) return false;
    SET_RValue(arg, in, index);
    return true;
}

// Reads 0 when no argument vector is set, whatever g_ArgumentCount holds.
bool GV_argument_count(CInstance*, int, RValue* out) {
    return Put(out, Argument != nullptr ? g_ArgumentCount : 0);
}

// [SECTION] fixed values

bool PutPointer(RValue* out, intptr_t pointer) {
    // Freeing first releases any string the destination held before the raw pointer bits and the
    // pointer kind are written.
    FREE_RValue(out);
    out->ptr = reinterpret_cast<void*>(pointer);
    out->flags = 0;
    out->kind = VALUE_PTR;
    return true;
}
// pointer_invalid carries the bits of -1 and pointer_null carries 0.
bool GV_pointer_invalid(CInstance*, int, RValue* out) {
    return PutPointer(out, -1);
}
bool GV_pointer_null(CInstance*, int, RValue* out) {
    return PutPointer(out, 0);
}
bool GV_undefined(CInstance*, int, RValue* out) {
    FREE_RValue(out);
    return true;
}
bool GV_secure_mode(CInstance*, int, RValue* out) {
    return Put(out, 0.0);
}
// The setter below accepts any value and discards it, so transition_steps reads 0 after every
// write.
bool GV_transition_steps(CInstance*, int, RValue* out) {
    return Put(out, 0.0);
}
bool SV_transition_steps(CInstance*, int, RValue*) {
    return true;
}
bool GV_game_guid(CInstance*, int, RValue* out) {
    return PutText(out, "");
}

// [SECTION] room and game control

// Transitions are not drawn: the kind always reads 0 again.
bool GV_transition_kind(CInstance*, int, RValue* out) {
    return Put(out, Transition_Kind);
}
bool SV_transition_kind(CInstance*, int, RValue* in) {
    Transition_Kind = Rint(in);
    dbg_csol->Output("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                     "SV_TransitionKind() .\n");
    Transition_Kind = 0;
    return true;
}

// [SECTION] game and files

bool GV_game_id(CInstance*, int, RValue* out) {
    return Put(out, Game_Id);
}
bool GV_game_display_name(CInstance*, int, RValue* out) {
    // When no display name is set, a fixed default text is answered.
    return PutText(out, g_pGameDisplayName != nullptr ? g_pGameDisplayName : "Made with Vantor: Forlan");
}
bool GV_game_project_name(CInstance*, int, RValue* out) {
    return PutText(out, g_pGameProjectName);
}
bool GV_game_save_id(CInstance*, int, RValue* out) {
    return PutText(out, GetSavePrePend());
}
bool GV_working_directory(CInstance*, int, RValue* out) {
    return PutText(out, g_pWorkingDirectory);
}
bool GV_temp_directory(CInstance*, int, RValue* out) {
    // File_TempDir returns a memory-manager block. PutText copies it, so the block is freed right
    // after.
    char* dir = File_TempDir();
    PutText(out, dir);
    ZQ_Free(dir);
    return true;
}
bool GV_program_directory(CInstance*, int, RValue* out) {
    // One trailing separator is trimmed: "/opt/game/" reads "/opt/game". A null result reads as
    // the empty text through PutText, and an empty result skips the trim.
    char* dir = ExtractFilePath(GetExeName());
    if (dir != nullptr) {
        const size_t length = std::strlen(dir);
        if (length > 0 && (dir[length - 1] == '/' || dir[length - 1] == '\\')) dir[length - 1] = '\0';
    }
    PutText(out, dir);
    ZQ_Free(dir);
    return true;
}
bool GV_application_surface(CInstance*, int, RValue* out) {
    return Put(out, g_ApplicationSurface);
}
bool GV_font_texture_page_size(CInstance*, int, RValue* out) {
    return Put(out, g_nFontTextureSize);
}
bool SV_font_texture_page_size(CInstance*, int, RValue* in) {
    // The 64-bit integer is narrowed to 32 bits by the cast.
    g_nFontTextureSize = static_cast<int32_t>(ZQGetInt64(in, 0));
    return true;
}

// [SECTION] cursor

bool GV_cursor_sprite(CInstance*, int, RValue* out) {
    return Put(out, Cursor_Sprite);
}
bool SV_cursor_sprite(CInstance*, int, RValue* in) {
    // Rint rounds halves to even, so 2.5 stores 2 and 3.5 stores 4.
    Cursor_Sprite = Rint(in);
    return true;
}

// [SECTION] captions

bool GV_show_score(CInstance*, int, RValue* out) {
    return Put(out, Score_ShowCaption ? 1.0 : 0.0);
}
bool SV_show_score(CInstance*, int, RValue* in) {
    // Only show_score records that it was set explicitly; show_lives and show_health keep no such
    // mark.
    Score_ShowCaption = Flag(in);
    Score_ShowCaptionSet = true;
    return true;
}
bool GV_show_lives(CInstance*, int, RValue* out) {
    return Put(out, Lives_ShowCaption ? 1.0 : 0.0);
}
bool SV_show_lives(CInstance*, int, RValue* in) {
    Lives_ShowCaption = Flag(in);
    return true;
}
bool GV_show_health(CInstance*, int, RValue* out) {
    return Put(out, Health_ShowCaption ? 1.0 : 0.0);
}
bool SV_show_health(CInstance*, int, RValue* in) {
    Health_ShowCaption = Flag(in);
    return true;
}

// A caption holds the written string's record; a value that is not a string
// is refused (false) and leaves the caption as it was. No caption reads "".
bool GV_caption_score(CInstance*, int, RValue* out) {
    return PutRecord(out, Score_Caption);
}
bool SV_caption_score(CInstance*, int, RValue* in) {
    return ReplaceRecord(&Score_Caption, in);
}
bool GV_caption_lives(CInstance*, int, RValue* out) {
    return PutRecord(out, Lives_Caption);
}
bool SV_caption_lives(CInstance*, int, RValue* in) {
    return ReplaceRecord(&Lives_Caption, in);
}
bool GV_caption_health(CInstance*, int, RValue* out) {
    return PutRecord(out, Health_Caption);
}
bool SV_caption_health(CInstance*, int, RValue* in) {
    return ReplaceRecord(&Health_Caption, in);
}

// [SECTION] clock

bool GV_fps_real(CInstance*, int, RValue* out) {
    return Put(out, g_curRoomFPS);
}
bool GV_current_time(CInstance*, int, RValue* out) {
    // Microseconds since Timing_Init, truncated to milliseconds: 1999 us reads 1.
    return Put(out, static_cast<double>(Timing_Time() / 1000));
}

// Each generated getter reads the calendar once per access. The offsets follow struct tm, which
// counts years from 1900 and months from 0, so March reads 3 and weekday 0 is Sunday.
#define ZQ_CALENDAR(name, expr)                                                                              \
    bool GV_##name(CInstance*, int, RValue* out) {                                                           \
        const struct tm now = CurrentTimeToTM();                                                             \
        return Put(out, (expr));                                                                             \
    }
ZQ_CALENDAR(current_year, now.tm_year + 1900)
ZQ_CALENDAR(current_month, now.tm_mon + 1)
ZQ_CALENDAR(current_day, now.tm_mday)
ZQ_CALENDAR(current_weekday, now.tm_wday)
ZQ_CALENDAR(current_hour, now.tm_hour)
ZQ_CALENDAR(current_minute, now.tm_min)
ZQ_CALENDAR(current_second, now.tm_sec)

// [SECTION] errors

bool GV_error_occurred(CInstance*, int, RValue* out) {
    return Put(out, Display_Error_Occurred ? 1.0 : 0.0);
}
bool SV_error_occurred(CInstance*, int, RValue* in) {
    // Any value of 0.5 or more sets the flag. A value that is not a number also sets it, because
    // the comparison is false: 0.4 clears it and NaN sets it.
    Display_Error_Occurred = !(X(in) < 0.5);
    return true;
}
bool GV_error_last(CInstance*, int, RValue* out) {
    return PutRecord(out, Display_Error_Message);
}
// As the captions: only a string replaces the message.
bool SV_error_last(CInstance*, int, RValue* in) {
    return ReplaceRecord(&Display_Error_Message, in);
}

// [SECTION] platform

// The kernel release packed as the system version is: major << 24 |
// minor << 12 | patch ("6.1.0-18-amd64" gives 0x06001000).
double LinuxVersion() {
    struct utsname names {};
    // Reads 0 when uname fails or the release does not begin with a number. Missing fields stay 0,
    // so "5.15" gives 0x0500F000.
    if (uname(&names) != 0) return 0.0;
    unsigned major = 0, minor = 0, patch = 0;
    if (std::sscanf(names.release, "%u.%u.%u", &major, &minor, &patch) < 1) return 0.0;
    // The masks keep major to 8 bits and minor and patch to 12 bits each, so an out-of-range field
    // cannot spill into its neighbour.
    return static_cast<double>(((major & 0xFFu) << 24) | ((minor & 0xFFFu) << 12) | (patch & 0xFFFu));
}

bool GV_os_type(CInstance*, int, RValue* out) {
    return Put(out, OS_TYPE_RUNTIME);
}
bool GV_os_device(CInstance*, int, RValue* out) {
    return Put(out, -1.0);
}
bool GV_os_version(CInstance*, int, RValue* out) {
    // Computed once, on the first read; later reads reuse the stored value.
    static const double version = LinuxVersion();
    return Put(out, version);
}
bool GV_os_browser(CInstance*, int, RValue* out) {
    return Put(out, -1.0);
}
bool GV_browser_width(CInstance*, int, RValue* out) {
    // The browser size reports the window's size.
    return Put(out, Display_WindowWidth());
}
bool GV_browser_height(CInstance*, int, RValue* out) {
    return Put(out, Display_WindowHeight());
}

// [SECTION] registration tables

#define ZQ_ARG(n)                                                                                            \
    { "argument" #n, GV_argumentN<n>, SV_argumentN<n> }

// Core's own global built-ins, in runs: the registration sequence
// (world/run/builtin_variable_order.cpp) puts them between the runs of the
// room, the input and the run, and the position of each row fixes its id.
const SBuiltInVariableRow kArguments[] = {
    ZQ_VAR_RO(argument_relative),
    ZQ_VAR_RW(argument),
    ZQ_ARG(0),
    ZQ_ARG(1),
    ZQ_ARG(2),
    ZQ_ARG(3),
    ZQ_ARG(4),
    ZQ_ARG(5),
    ZQ_ARG(6),
    ZQ_ARG(7),
    ZQ_ARG(8),
    ZQ_ARG(9),
    ZQ_ARG(10),
    ZQ_ARG(11),
    ZQ_ARG(12),
    ZQ_ARG(13),
    ZQ_ARG(14),
    ZQ_ARG(15),
    ZQ_VAR_RO(argument_count),
};

// Reordering or inserting a row in any table changes the id of every row after it, in that table
// and in the runs registered later.
const SBuiltInVariableRow kPointers[] = {
    ZQ_VAR_RO(pointer_invalid),
    ZQ_VAR_RO(pointer_null),
    ZQ_VAR_RO(undefined),
};

const SBuiltInVariableRow kTransition[] = {
    ZQ_VAR_RW(transition_kind),
    ZQ_VAR_RW(transition_steps),
};

const SBuiltInVariableRow kGame[] = {
    ZQ_VAR_RO(game_id),           ZQ_VAR_RO(game_guid),         ZQ_VAR_RO(game_display_name),
    ZQ_VAR_RO(game_project_name), ZQ_VAR_RO(game_save_id),      ZQ_VAR_RO(working_directory),
    ZQ_VAR_RO(temp_directory),    ZQ_VAR_RO(program_directory),
};

const SBuiltInVariableRow kCaptions[] = {
    ZQ_VAR_RW(cursor_sprite), ZQ_VAR_RW(show_score),    ZQ_VAR_RW(show_lives),     ZQ_VAR_RW(show_health),
    ZQ_VAR_RW(caption_score), ZQ_VAR_RW(caption_lives), ZQ_VAR_RW(caption_health),
};

const SBuiltInVariableRow kClock[] = {
    ZQ_VAR_RO(fps_real),      ZQ_VAR_RO(current_time),   ZQ_VAR_RO(current_year),
    ZQ_VAR_RO(current_month), ZQ_VAR_RO(current_day),    ZQ_VAR_RO(current_weekday),
    ZQ_VAR_RO(current_hour),  ZQ_VAR_RO(current_minute), ZQ_VAR_RO(current_second),
};

const SBuiltInVariableRow kErrorsAndSurfaces[] = {
    ZQ_VAR_RO(secure_mode),         ZQ_VAR_RW(error_occurred),         ZQ_VAR_RW(error_last),
    ZQ_VAR_RO(application_surface), ZQ_VAR_RW(font_texture_page_size),
};

// The array length is PLATFORM_BUILTIN_COUNT, so listing more rows than that fails to compile.
const SBuiltInVariableRow kPlatformBuiltIns[PLATFORM_BUILTIN_COUNT] = {
    ZQ_VAR_RO(os_type),    ZQ_VAR_RO(os_device),     ZQ_VAR_RO(os_version),
    ZQ_VAR_RO(os_browser), ZQ_VAR_RO(browser_width), ZQ_VAR_RO(browser_height),
};

} // namespace

// Each accessor answers its whole table. The registration sequence chooses the order in which
// these spans are added.
std::span<const SBuiltInVariableRow> CoreVariables_Arguments() {
    return kArguments;
}
std::span<const SBuiltInVariableRow> CoreVariables_Pointers() {
    return kPointers;
}
std::span<const SBuiltInVariableRow> CoreVariables_Transition() {
    return kTransition;
}
std::span<const SBuiltInVariableRow> CoreVariables_Game() {
    return kGame;
}
std::span<const SBuiltInVariableRow> CoreVariables_Captions() {
    return kCaptions;
}
std::span<const SBuiltInVariableRow> CoreVariables_Clock() {
    return kClock;
}
std::span<const SBuiltInVariableRow> CoreVariables_ErrorsAndSurfaces() {
    return kErrorsAndSurfaces;
}
std::span<const SBuiltInVariableRow> CoreVariables_Platform() {
    return kPlatformBuiltIns;
}

void Variable_BuiltIn_AddRows(std::span<const SBuiltInVariableRow> rows) {
    // Rows are added in span order, and that order is what gives each row its id.
    for (const SBuiltInVariableRow& row : rows) Variable_BuiltIn_Add(row.name, row.get, row.set);
}
