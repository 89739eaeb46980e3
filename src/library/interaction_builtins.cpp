// The interaction built-ins. Key and button queries read the input state
// latched for the step; dialogs go through the platform and clear the input
// afterwards, so that the keys that closed a dialog are not seen by the game.
#include "library/interaction_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/console.h"
#include "core/base/debugger_hooks.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/text_util.h"
#include "core/os/load_save.h"
#include "core/os/timing_source.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "library/dialog_hooks.h"
#include "library/gestures.h"
#include "library/high_score_hooks.h"
#include "sprites/text.h"
#include "world/input/input_state.h"
#include "world/run/platform_specific.h"

char* splash_opt_caption = nullptr;
bool splash_opt_fullscreen = false;
bool splash_opt_showborder = true;
int32_t splash_opt_width = 640;
int32_t splash_opt_height = 480;
bool splash_opt_adapt = true;
bool splash_opt_ontop = true;
uint32_t splash_opt_backcol = 0;
bool splash_opt_inmain = true;
double splash_opt_scale = -1.0;
bool splash_opt_showcursor = true;
bool splash_opt_modal = true;
bool splash_opt_stop_key = true;
bool splash_opt_stop_mouse = true;
bool g_fDoubleClickAsMbRight = true;

// Frees both captions and nulls the pointers, so Caption() answers "" until
// InitInteractionFunctions sets the window caption again. Every other option goes back to the
// value it is given where it is defined, so the two lists must change together.
void Interaction_Reset() {
    ZQ_Free(g_pWindowCaption);
    g_pWindowCaption = nullptr;
    ZQ_Free(splash_opt_caption);
    splash_opt_caption = nullptr;
    splash_opt_fullscreen = false;
    splash_opt_showborder = true;
    splash_opt_width = 640;
    splash_opt_height = 480;
    splash_opt_adapt = splash_opt_ontop = splash_opt_inmain = true;
    splash_opt_backcol = 0;
    splash_opt_scale = -1.0;
    splash_opt_showcursor = splash_opt_modal = splash_opt_stop_key = splash_opt_stop_mouse = true;
    g_fDoubleClickAsMbRight = true;
}

namespace {

// Shorthand for storing a real result.
void Real(RValue& r, double v) {
    ZQSetResultReal(r, v);
}

// A text argument, "" when the string has no text.
const char* Text(const RValue* a, int i) {
    // ZQGetString may give null, so every caller can pass the result straight to a hook or
    // platform call without its own check.
    const char* s = ZQGetString(a, i);
    return s != nullptr ? s : "";
}

// A dialog's text: the argument's text form in a memory-manager block where,
// with old-generation data, "#" is a line break and "\#" a plain "#". The
// text is only ever passed on as text, never as a format.
class DialogText {
public:
    // Starts from a 16-byte block holding "". STRING_RValue gets the cursor, the block pointer and
    // the capacity by address, so the destructor frees whatever m_text points to once it returns.
    // If the first allocation fails, m_text stays null and c_str() answers "".
    explicit DialogText(const RValue* v) {
        m_capacity = 16;
        m_text = static_cast<char*>(ZQ_Alloc(static_cast<size_t>(m_capacity)));
        if (m_text == nullptr) return;
        // The block must be a valid empty string before the value is written, so a value that
        // writes nothing leaves "".
        m_text[0] = '\0';
        char* cursor = m_text;
        STRING_RValue(&cursor, &m_text, &m_capacity, v);
        String_Replace_Hash(m_text);
    }
    ~DialogText() { ZQ_Free(m_text); }
    // Copying is deleted because the destructor frees m_text, and a copy would free the same block
    // a second time.
    DialogText(const DialogText&) = delete;
    DialogText& operator=(const DialogText&) = delete;
    const char* c_str() const { return m_text != nullptr ? m_text : ""; }

private:
    char* m_text = nullptr;
    int m_capacity = 0;
};

// The window caption is the title of every dialog below. It is "" before InitInteractionFunctions
// runs and after Interaction_Reset.
const char* Caption() {
    return g_pWindowCaption != nullptr ? g_pWindowCaption : "";
}

// ---- splash settings and shows

void ReplaceCaption(const char* text) {
    // The copy is made before the old caption is freed, so the order stays correct even when text
    // points into the old caption.
    char* copy = ZQStrDup(text);
    ZQ_Free(splash_opt_caption);
    splash_opt_caption = copy;
}

BUILTIN(F_SplashSetCaption) {
    ReplaceCaption(Text(args, 0));
}
// Defines a built-in that reads its first argument as a bool and stores it in a global. The #undef
// after the list keeps the macro name local.
#define ZQ_BOOL_SETTING(handler, setting)                                                                    \
    BUILTIN(handler) {                                                                                       \
        setting = ZQGetBool(args, 0);                                                                        \
    }
ZQ_BOOL_SETTING(F_SplashSetFullscreen, splash_opt_fullscreen)
ZQ_BOOL_SETTING(F_SplashSetBorder, splash_opt_showborder)
ZQ_BOOL_SETTING(F_SplashSetAdapt, splash_opt_adapt)
ZQ_BOOL_SETTING(F_SplashSetTop, splash_opt_ontop)
ZQ_BOOL_SETTING(F_SplashSetMain, splash_opt_inmain)
ZQ_BOOL_SETTING(F_SplashSetCursor, splash_opt_showcursor)
ZQ_BOOL_SETTING(F_SplashSetInterrupt, splash_opt_modal)
ZQ_BOOL_SETTING(F_SplashSetStopKey, splash_opt_stop_key)
ZQ_BOOL_SETTING(F_SplashSetStopMouse, splash_opt_stop_mouse)
ZQ_BOOL_SETTING(F_DeviceMouseDbclickEnable, g_fDoubleClickAsMbRight)
#undef ZQ_BOOL_SETTING

BUILTIN(F_SplashSetSize) {
    // Width and height are stored as given, with no range check.
    splash_opt_width = ZQGetInt32(args, 0);
    splash_opt_height = ZQGetInt32(args, 1);
}
BUILTIN(F_SplashSetColor) {
    // The int's bit pattern is kept, so -1 is stored as 0xFFFFFFFF.
    splash_opt_backcol = static_cast<uint32_t>(ZQGetInt32(args, 0));
}
BUILTIN(F_SplashSetScale) {
    // A value of -1.0 is the starting scale that Interaction_Reset restores.
    splash_opt_scale = ZQGetReal(args, 0);
}

// A false return is reported through Error_Show_Action. IO_Clear runs on both the success path and
// the failure path.
void ShowVideo(const char* name, bool loop) {
    if (!Splash_Show_Movie(name, loop)) Error_Show_Action("Video file not found (or name too long).", false);
    IO_Clear();
}
void ShowImage(const char* name, int delay) {
    if (!Splash_Show_Image(name, delay)) Error_Show_Action("Image file not found.", false);
    IO_Clear();
}
void ShowText(const char* name, int delay) {
    if (!Splash_Show_Text(name, delay)) Error_Show_Action("Text file not found.", false);
    IO_Clear();
}
BUILTIN(F_SplashShowVideo) {
    const char* name = Text(args, 0);
    ShowVideo(name, ZQGetBool(args, 1));
}
BUILTIN(F_SplashShowImage) {
    const char* name = Text(args, 0);
    ShowImage(name, ZQGetInt32(args, 1));
}
BUILTIN(F_SplashShowText) {
    const char* name = Text(args, 0);
    ShowText(name, ZQGetInt32(args, 1));
}
// Fullscreen and in-main are always set opposite each other: true gives fullscreen on and in-main
// off, and false gives the reverse. They are the same globals as splash_set_fullscreen and
// splash_set_main, so later splash shows keep the change.
void SetFull(bool full) {
    splash_opt_fullscreen = full;
    splash_opt_inmain = !full;
}
// The options are changed before the show and stay changed after it.
BUILTIN(F_ShowImage) {
    const char* name = Text(args, 0);
    SetFull(ZQGetBool(args, 1));
    ShowImage(name, ZQGetInt32(args, 2));
}
BUILTIN(F_ShowVideo) {
    const char* name = Text(args, 0);
    SetFull(ZQGetBool(args, 1));
    ShowVideo(name, ZQGetBool(args, 2));
}
BUILTIN(F_ShowText) {
    const char* name = Text(args, 0);
    SetFull(ZQGetBool(args, 1));
    // This also overwrites the splash background colour, with the same cast as splash_set_color.
    splash_opt_backcol = static_cast<uint32_t>(ZQGetInt32(args, 2));
    ShowText(name, ZQGetInt32(args, 3));
}

// ---- dialogs

// The debugger sees a modal dialog as a frame tag: the step stalls there.
void TagForDebugger(const char* tag) {
    // A tag is added only with new-generation data (g_isNimbar is what gates the gesture built-ins
    // below) and only when g_DebugBuild is false.
    if (g_isNimbar && !g_DebugBuild) Debug_AddTag(tag);
}

BUILTIN(F_ShowMessage) {
    // The DialogText lives until the end of the block, so c_str() stays valid through ShowMessage
    // and IO_Clear.
    const DialogText text(&args[0]);
    TagForDebugger("Show modal dialog");
    ShowMessage(text.c_str());
    IO_Clear();
}
BUILTIN(F_ShowQuestion) {
    const DialogText text(&args[0]);
    TagForDebugger("Show modal dialog");
    // Any nonzero answer becomes 1.0 and zero becomes 0.0.
    const int yes = InputQuery_Question(Caption(), text.c_str());
    Real(result, yes != 0 ? 1.0 : 0.0);
    IO_Clear();
}
BUILTIN(F_ShowMessageAsync) {
    const DialogText text(&args[0]);
    // The async forms add no debugger tag. The result is whatever the query call returns, given
    // back as a real.
    Real(result, InputQuery_ShowMessageASync(Caption(), text.c_str()));
    IO_Clear();
}
BUILTIN(F_ShowQuestionAsync) {
    const DialogText text(&args[0]);
    Real(result, InputQuery_QuestionAsync(Caption(), text.c_str()));
    IO_Clear();
}
BUILTIN(F_GetString) {
    // Only the default text goes through DialogText and its "#" handling; the prompt is passed as
    // plain text.
    const char* prompt = Text(args, 0);
    const DialogText def(&args[1]);
    char* entered = nullptr;
    InputQuery_Input(Caption(), prompt, def.c_str(), &entered);
    // The caller owns entered. Its text is copied into the result before ZQ_Free releases it, and
    // null gives "".
    ZQCreateString(&result, entered != nullptr ? entered : "");
    ZQ_Free(entered);
    IO_Clear();
}
BUILTIN(F_GetInteger) {
    const char* prompt = Text(args, 0);
    const DialogText def(&args[1]);
    char* entered = nullptr;
    InputQuery_Input(Caption(), prompt, def.c_str(), &entered);
    // strtod reads the leading number, so "12abc" gives 12, "3.5" gives 3.5 and "abc" gives 0. A
    // null entry also gives 0.
    Real(result, entered != nullptr ? std::strtod(entered, nullptr) : 0.0);
    ZQ_Free(entered);
    IO_Clear();
}
BUILTIN(F_GetStringAsync) {
    const char* prompt = Text(args, 0);
    const DialogText def(&args[1]);
    // Unlike the blocking dialogs, no IO_Clear follows here.
    Real(result, InputQuery_InputAsync(Caption(), prompt, def.c_str()));
}
BUILTIN(F_GetLoginAsync) {
    const char* user = Text(args, 0);
    Real(result, InputQuery_LoginASync(user, Text(args, 1)));
}
BUILTIN(F_ShowError) {
    const char* message = Text(args, 0);
    // Unlike the dialogs, the tag is added after the error is shown, and input is not cleared.
    Error_Show_Action(message, ZQGetBool(args, 1));
    TagForDebugger("Show error");
}
BUILTIN(F_ShowMessageExt) {
    const char* text = Text(args, 0);
    const char* b1 = Text(args, 1);
    const char* b2 = Text(args, 2);
    // Arguments 1 to 3 are the three button labels, all passed as plain text.
    Real(result, Message_ShowMessage(text, b1, b2, Text(args, 3)));
    IO_Clear();
}
BUILTIN(F_MessageBackground) {
    Message_SetBackground(ZQGetInt32(args, 0));
}
BUILTIN(F_MessageButton) {
    Message_SetButtonSprite(ZQGetInt32(args, 0));
}

// A chosen path may be written (save panel) or read (open panel) from then on.
void FileDialog(RValue& r, char* chosen, bool save) {
    // FileDialog takes ownership of chosen and frees it. A null result (no choice) adds nothing to
    // a whitelist and answers "". The save flag picks which whitelist gets the path.
    if (chosen != nullptr && save) SaveWhitelist_Add(chosen, false);
    if (chosen != nullptr && !save) LoadWhitelist_Add(chosen);
    ZQCreateString(&r, chosen != nullptr ? chosen : "");
    ZQ_Free(chosen);
    IO_Clear();
}
BUILTIN(F_GetOpenFilename) {
    const char* filter = Text(args, 0);
    // The short forms pass null where the _ext forms pass arguments 2 and 3.
    FileDialog(result, ZQGetOpenFileName(filter, Text(args, 1), nullptr, nullptr), false);
}
BUILTIN(F_GetSaveFilename) {
    const char* filter = Text(args, 0);
    FileDialog(result, ZQGetSaveFileName(filter, Text(args, 1), nullptr, nullptr), true);
}
BUILTIN(F_GetOpenFilenameExt) {
    const char* filter = Text(args, 0);
    const char* name = Text(args, 1);
    const char* folder = Text(args, 2);
    FileDialog(result, ZQGetOpenFileName(filter, name, folder, Text(args, 3)), false);
}
BUILTIN(F_GetSaveFilenameExt) {
    const char* filter = Text(args, 0);
    const char* name = Text(args, 1);
    const char* folder = Text(args, 2);
    FileDialog(result, ZQGetSaveFileName(filter, name, folder, Text(args, 3)), true);
}

// ---- not on this platform: a console line, and a fixed answer

enum class Answer { Undefined, Zero, Empty };
// The line is passed as an argument to "%s", so a "%" in it is printed as is. Undefined leaves
// result untouched, Zero stores 0.0 and Empty stores "". With kClear true, input is cleared
// afterwards, as show_menu does.
template <const char* kLine, Answer kAnswer, bool kClear>
BUILTIN(NotSupported) {
    dbg_csol->Output("%s", kLine);
    if (kAnswer == Answer::Zero) Real(result, 0.0);
    if (kAnswer == Answer::Empty) ZQCreateString(&result, "");
    if (kClear) IO_Clear();
}
// Each line is a namespace-scope constexpr array so that its address can be a template argument,
// which gives one NotSupported instance per line.
constexpr char kShowInfo[] = "show_info(str) not supported\n";
constexpr char kLoadInfo[] = "load_info(str) not supported\n";
constexpr char kMessageAlpha[] = "message_alpha(alpha) not impleneted\n";
constexpr char kMessageTextFont[] = "message_text_font(name,size,color,style) not impleneted\n";
constexpr char kMessageButtonFont[] = "message_button_font(name,size,color,style) not impleneted\n";
constexpr char kMessageInputFont[] = "message_input_font(name,size,color,style) not impleneted\n";
constexpr char kMessageMouseColor[] = "message_mouse_color(col) not impleneted\n";
constexpr char kMessageInputColor[] = "message_input_color(col) not impleneted\n";
constexpr char kMessagePosition[] = "message_position(x,y) not impleneted\n";
constexpr char kMessageSize[] = "message_size(w,h)not impleneted\n";
constexpr char kMessageCaption[] = "message_caption(show,str) not impleneted\n";
constexpr char kShowMenu[] = "show_menu(str,default) not implemented.\n";
constexpr char kShowMenuPos[] = "show_menu_pos(X,Y,str,default) not implemented.\n";
constexpr char kGetColor[] = "get_color(def) is not implemented\n";
constexpr char kGetDirectory[] = "get_directory(dname) not implemented.\n";
constexpr char kGetDirectoryAlt[] = "get_directory_alt(capt,root) not implemented.\n";

// This handler sets no result and is registered under many names.
BUILTIN(F_Nothing) {}

// ---- highscores

BUILTIN(F_HighscoreShow) {
    HighScore_Show(ZQGetInt32(args, 0));
    IO_Clear();
}
BUILTIN(F_HighscoreShowExt) {
    // The score is read first, then each display setting goes through its hook, and only then is
    // the table shown. The colours hook always gets 0 as its first value here.
    const int score = ZQGetInt32(args, 0);
    HighScore_SetBackground(ZQGetInt32(args, 1));
    HighScore_SetBorder(ZQGetBool(args, 2));
    const int c1 = ZQGetInt32(args, 3);
    const int c2 = ZQGetInt32(args, 4);
    HighScore_SetColors(0, c1, c2);
    const char* font = Text(args, 5);
    HighScore_SetFont(font, ZQGetInt32(args, 6));
    HighScore_Show(score);
    IO_Clear();
}
BUILTIN(F_HighscoreSetBackground) {
    HighScore_SetBackground(ZQGetInt32(args, 0));
}
BUILTIN(F_HighscoreSetBorder) {
    HighScore_SetBorder(ZQGetBool(args, 0));
}
BUILTIN(F_HighscoreSetColors) {
    const int back = ZQGetInt32(args, 0);
    const int c1 = ZQGetInt32(args, 1);
    HighScore_SetColors(back, c1, ZQGetInt32(args, 2));
}
BUILTIN(F_HighscoreSetFont) {
    // Only a string first argument changes the font; any other kind returns with nothing changed.
    // Only arguments 0 and 1 are read.
    if ((args[0].kind & MASK_KIND_RVALUE) != VALUE_STRING) return;
    const char* name = Text(args, 0);
    HighScore_SetFont(name, ZQGetInt32(args, 1));
}
BUILTIN(F_HighscoreSetStrings) {
    const char* caption = Text(args, 0);
    const char* nobody = Text(args, 1);
    HighScore_SetStrings(caption, nobody, Text(args, 2));
}
BUILTIN(F_HighscoreClear) {
    HighScore_Clear();
}
BUILTIN(F_HighscoreAdd) {
    const char* name = Text(args, 0);
    HighScore_Add(name, ZQGetInt32(args, 1));
}
BUILTIN(F_HighscoreAddCurrent) {
    // The entry is added under the fixed name "DEFAULT" with the global Score.
    HighScore_Add("DEFAULT", Score);
    IO_Clear();
}
// Entries are numbered 1 to 10; any other index answers 0 or "" rather than
// reading outside the table.
bool EntryInRange(int n) {
    return n >= 1 && n <= 10;
}
BUILTIN(F_HighscoreValue) {
    const int n = ZQGetInt32(args, 0);
    // An out-of-range entry gives 0 without calling the hook. In range, HighScore_Value itself
    // gives 0 when no hook is set.
    Real(result, EntryInRange(n) ? HighScore_Value(n) : 0.0);
}
BUILTIN(F_HighscoreName) {
    const int n = ZQGetInt32(args, 0);
    // Both an out-of-range entry and a hook that returns null end up as "".
    const char* name = EntryInRange(n) ? HighScore_Name(n) : nullptr;
    ZQCreateString(&result, name != nullptr ? name : "");
}
BUILTIN(F_DrawHighscore) {
    const int x1 = ZQGetInt32(args, 0);
    const int y1 = ZQGetInt32(args, 1);
    const int x2 = ZQGetInt32(args, 2);
    const int y2 = ZQGetInt32(args, 3);
    // The row step uses integer division. For example, y1 = 0 and y2 = 305 give a step of 30, so
    // the rows sit at 0, 30 and so on up to 270. When y2 < y1 the step is negative and the rows
    // run upward.
    const int step = (y2 - y1) / 10;
    int y = y1;
    for (int n = 1; n <= 10; ++n) {
        const char* name = HighScore_Name(n);
        GR_Text_Draw(static_cast<float>(x1), static_cast<float>(y), name != nullptr ? name : "", -1, -1);
        char score[256];
        std::snprintf(score, sizeof score, "%d", HighScore_Value(n));
        // The score is right-aligned: it starts its own width to the left of x2, while the name
        // starts at x1.
        GR_Text_Draw(static_cast<float>(x2 - GR_Text_Width(score, -1, -1)), static_cast<float>(y), score, -1,
                     -1);
        y += step;
    }
}

// ---- keyboard

// Key 0: none of 0 to 255 set; 1: any set; 2 to 255: the flag; others 0.
int KeyRule(const uint8_t* flags, int key) {
    // The scan includes keys 0 and 1 themselves and stops at the first set flag. For example, with
    // only key 65 set, key 1 answers 1 and key 0 answers 0.
    if (key == 0 || key == 1) {
        bool any = false;
        for (int k = 0; k < kIOKeyCount && !any; ++k) any = flags[k] != 0;
        return (key == 1) == any ? 1 : 0;
    }
    return key >= 2 && key < kIOKeyCount && flags[key] != 0 ? 1 : 0;
}

BUILTIN(F_KeyboardCheck) {
    // The same rule serves held, pressed and released keys; only the flag array differs.
    Real(result, KeyRule(_IO_KeyDown, ZQGetInt32(args, 0)));
}
BUILTIN(F_KeyboardCheckPressed) {
    Real(result, KeyRule(_IO_KeyPressed, ZQGetInt32(args, 0)));
}
BUILTIN(F_KeyboardCheckReleased) {
    Real(result, KeyRule(_IO_KeyReleased, ZQGetInt32(args, 0)));
}
BUILTIN(F_KeyboardKeyPress) {
    Interaction_FakeKeyDown(ZQGetInt32(args, 0));
}
BUILTIN(F_KeyboardKeyRelease) {
    Interaction_FakeKeyUp(ZQGetInt32(args, 0));
}
BUILTIN(F_KeyboardSetMap) {
    const int key = ZQGetInt32(args, 0);
    IO_Keymap_Set(key, ZQGetInt32(args, 1));
}
BUILTIN(F_KeyboardGetMap) {
    Real(result, IO_Keymap_Get(ZQGetInt32(args, 0)));
}
BUILTIN(F_KeyboardUnsetMap) {
    IO_Keymap_Clear();
}
BUILTIN(F_KeyboardClear) {
    const int key = ZQGetInt32(args, 0);
    // Messages are processed before the clear, so the clear comes after whatever input that
    // processing takes in.
    ProcessMessages();
    IO_Key_Clear(key);
}

// ---- mouse (device 0)

int ButtonRule(bool (*flag)(int, int), int button, int device) {
    // The numbering is shifted from KeyRule: button -1 means any button held, 0 means none held,
    // and 1 to kIOMouseButtons asks for one button. For example, with only button 2 held, -1
    // answers 1, 0 answers 0, 2 answers 1 and 3 answers 0.
    if (button == 0 || button == -1) {
        bool any = false;
        for (int b = 1; b <= kIOMouseButtons && !any; ++b) any = flag(b, device);
        return (button == -1) == any ? 1 : 0;
    }
    return button >= 1 && button <= kIOMouseButtons && flag(button, device) ? 1 : 0;
}

BUILTIN(F_MouseCheckButton) {
    // These built-ins always ask device 0. The _Common functions take the device as an argument so
    // other callers can apply the same rule.
    F_CheckMouseButton_Common(result, self, other, ZQGetInt32(args, 0), 0);
}
BUILTIN(F_MouseCheckButtonPressed) {
    F_CheckMouseButtonPressed_Common(result, self, other, ZQGetInt32(args, 0), 0);
}
BUILTIN(F_MouseCheckButtonReleased) {
    F_CheckMouseButtonReleased_Common(result, self, other, ZQGetInt32(args, 0), 0);
}
BUILTIN(F_MouseWheelUp) {
    Real(result, IO_Wheel_Up(0) ? 1.0 : 0.0);
}
BUILTIN(F_MouseWheelDown) {
    Real(result, IO_Wheel_Down(0) ? 1.0 : 0.0);
}
BUILTIN(F_MouseClear) {
    const int button = ZQGetInt32(args, 0);
    ProcessMessages();
    // Only -1 clears every button from 1 to kIOMouseButtons. Any other value, 0 included, goes
    // straight to IO_Button_Clear.
    if (button == -1) {
        for (int b = 1; b <= kIOMouseButtons; ++b) IO_Button_Clear(b, 0);
    } else {
        IO_Button_Clear(button, 0);
    }
}
BUILTIN(F_IoClear) {
    ProcessMessages();
    IO_Clear();
}
BUILTIN(F_IoHandle) {
    // io_handle only processes pending messages and leaves the latched input as it is.
    ProcessMessages();
}

// Each row gives a name, an argument count and a handler. The fourth field is set true on the
// splash and show_* rows only. The rows are added in the order kBefore, kJoystick, kAfter.
const BuiltinRow kBefore[] = {
    {"splash_set_caption", 1, F_SplashSetCaption, true},
    {"splash_set_fullscreen", 1, F_SplashSetFullscreen, true},
    {"splash_set_border", 1, F_SplashSetBorder, true},
    {"splash_set_size", 2, F_SplashSetSize, true},
    {"splash_set_adapt", 1, F_SplashSetAdapt, true},
    {"splash_set_top", 1, F_SplashSetTop, true},
    {"splash_set_color", 1, F_SplashSetColor, true},
    {"splash_set_main", 1, F_SplashSetMain, true},
    {"splash_set_scale", 1, F_SplashSetScale, true},
    {"splash_set_cursor", 1, F_SplashSetCursor, true},
    {"splash_set_interrupt", 1, F_SplashSetInterrupt, true},
    {"splash_set_stop_key", 1, F_SplashSetStopKey, true},
    {"splash_set_stop_mouse", 1, F_SplashSetStopMouse, true},
    {"splash_show_video", 2, F_SplashShowVideo, true},
    {"splash_show_image", 2, F_SplashShowImage, true},
    {"splash_show_text", 2, F_SplashShowText, true},
    {"show_image", 3, F_ShowImage, true},
    {"show_video", 3, F_ShowVideo, true},
    {"show_text", 4, F_ShowText, true},
    {"show_message", 1, F_ShowMessage},
    {"show_question", 1, F_ShowQuestion},
    {"show_message_async", 1, F_ShowMessageAsync},
    {"show_question_async", 1, F_ShowQuestionAsync},
    {"show_error", 2, F_ShowError},
    {"show_info", 0, NotSupported<kShowInfo, Answer::Undefined, true>},
    {"load_info", 1, NotSupported<kLoadInfo, Answer::Zero, false>},
    {"highscore_show", 1, F_HighscoreShow},
    {"highscore_set_background", 1, F_HighscoreSetBackground},
    {"highscore_set_border", 1, F_HighscoreSetBorder},
    {"highscore_set_font", 3, F_HighscoreSetFont},
    {"highscore_set_strings", 3, F_HighscoreSetStrings},
    {"highscore_set_colors", 3, F_HighscoreSetColors},
    {"highscore_show_ext", 7, F_HighscoreShowExt},
    {"highscore_clear", 0, F_HighscoreClear},
    {"highscore_add", 2, F_HighscoreAdd},
    {"highscore_add_current", 0, F_HighscoreAddCurrent},
    {"highscore_value", 1, F_HighscoreValue},
    {"highscore_name", 1, F_HighscoreName},
    {"draw_highscore", 4, F_DrawHighscore},
    {"show_message_ext", 4, F_ShowMessageExt},
    {"message_background", 1, F_MessageBackground},
    {"message_button", 1, F_MessageButton},
    {"message_alpha", 1, NotSupported<kMessageAlpha, Answer::Undefined, false>},
    {"message_text_font", 4, NotSupported<kMessageTextFont, Answer::Undefined, false>},
    {"message_button_font", 4, NotSupported<kMessageButtonFont, Answer::Undefined, false>},
    {"message_input_font", 4, NotSupported<kMessageInputFont, Answer::Undefined, false>},
    {"message_mouse_color", 1, NotSupported<kMessageMouseColor, Answer::Undefined, false>},
    {"message_input_color", 1, NotSupported<kMessageInputColor, Answer::Undefined, false>},
    {"message_position", 2, NotSupported<kMessagePosition, Answer::Undefined, false>},
    {"message_size", 2, NotSupported<kMessageSize, Answer::Undefined, false>},
    {"message_caption", 2, NotSupported<kMessageCaption, Answer::Undefined, false>},
    {"show_menu", 2, NotSupported<kShowMenu, Answer::Zero, true>},
    {"show_menu_pos", 4, NotSupported<kShowMenuPos, Answer::Zero, true>},
    {"get_integer", 2, F_GetInteger},
    {"get_integer_async", 2, F_GetStringAsync},
    {"get_string", 2, F_GetString},
    {"get_string_async", 2, F_GetStringAsync},
    {"get_login_async", 2, F_GetLoginAsync},
    {"get_color", 1, NotSupported<kGetColor, Answer::Zero, true>},
    {"get_open_filename", 2, F_GetOpenFilename},
    {"get_save_filename", 2, F_GetSaveFilename},
    {"get_open_filename_ext", 4, F_GetOpenFilenameExt},
    {"get_save_filename_ext", 4, F_GetSaveFilenameExt},
    {"get_directory", 1, NotSupported<kGetDirectory, Answer::Empty, true>},
    {"get_directory_alt", 2, NotSupported<kGetDirectoryAlt, Answer::Empty, true>},
    {"keyboard_get_numlock", 0, F_Nothing},
    {"keyboard_set_numlock", 1, F_Nothing},
    {"keyboard_key_press", 1, F_KeyboardKeyPress},
    {"keyboard_key_release", 1, F_KeyboardKeyRelease},
    {"keyboard_set_map", 2, F_KeyboardSetMap},
    {"keyboard_get_map", 1, F_KeyboardGetMap},
    {"keyboard_unset_map", 0, F_KeyboardUnsetMap},
    {"keyboard_check", 1, F_KeyboardCheck},
    {"keyboard_check_pressed", 1, F_KeyboardCheckPressed},
    {"keyboard_check_released", 1, F_KeyboardCheckReleased},
    {"keyboard_check_direct", 1, F_Nothing},
    {"mouse_check_button", 1, F_MouseCheckButton},
    {"mouse_check_button_pressed", 1, F_MouseCheckButtonPressed},
    {"mouse_check_button_released", 1, F_MouseCheckButtonReleased},
    {"mouse_wheel_up", 0, F_MouseWheelUp},
    {"mouse_wheel_down", 0, F_MouseWheelDown},
};

// Gamepads are served by the platform's gamepad built-ins; these names stay
// for old data only and do nothing.
const BuiltinRow kJoystick[] = {
    {"joystick_exists", 1, F_Nothing},       {"joystick_direction", 1, F_Nothing},
    {"joystick_name", 1, F_Nothing},         {"joystick_axes", 1, F_Nothing},
    {"joystick_buttons", 1, F_Nothing},      {"joystick_has_pov", 1, F_Nothing},
    {"joystick_check_button", 2, F_Nothing}, {"joystick_xpos", 1, F_Nothing},
    {"joystick_ypos", 1, F_Nothing},         {"joystick_zpos", 1, F_Nothing},
    {"joystick_rpos", 1, F_Nothing},         {"joystick_upos", 1, F_Nothing},
    {"joystick_vpos", 1, F_Nothing},         {"joystick_pov", 1, F_Nothing},
};

// These rows are added after the joystick rows, or straight after kBefore with new-generation
// data.
const BuiltinRow kAfter[] = {
    {"keyboard_clear", 1, F_KeyboardClear},
    {"mouse_clear", 1, F_MouseClear},
    {"io_clear", 0, F_IoClear},
    {"io_handle", 0, F_IoHandle},
    {"device_mouse_dbclick_enable", 1, F_DeviceMouseDbclickEnable},
    {"keyboard_wait", 0, F_Nothing},
    {"mouse_wait", 0, F_Nothing},
    {"browser_input_capture", 1, F_Nothing},
    {"gpio_set", 2, F_Nothing},
    {"gpio_clear", 1, F_Nothing},
    {"gpio_get", 1, F_Nothing},
    {"gpio_set_mode", 2, F_Nothing},
    {"F_GPIO_Set_Function", 2, F_Nothing},
};

} // namespace

// The instance arguments are unused. The device is passed through to the flag query.
void F_CheckMouseButton_Common(RValue& r, CInstance*, CInstance*, int button, int device) {
    Real(r, ButtonRule(IO_Button_Down, button, device));
}
void F_CheckMouseButtonPressed_Common(RValue& r, CInstance*, CInstance*, int button, int device) {
    Real(r, ButtonRule(IO_Button_Pressed, button, device));
}
void F_CheckMouseButtonReleased_Common(RValue& r, CInstance*, CInstance*, int button, int device) {
    Real(r, ButtonRule(IO_Button_Released, button, device));
}

// Both the latched and the direct check read the held-key array with KeyRule, so they always give
// the same answer.
int ZQVTL_keyboard_check(int key) {
    return KeyRule(_IO_KeyDown, key);
}
int ZQVTL_keyboard_check_direct(int key) {
    return KeyRule(_IO_KeyDown, key);
}

// Any earlier caption is freed before the new copy is made, so calling this again does not keep
// the old one. The new caption is the game's display name, or a fixed default when there is none.
// Joystick rows are added only for old-generation data, and the gesture built-ins come last and
// only for new-generation data.
void InitInteractionFunctions() {
    ZQ_Free(g_pWindowCaption);
    g_pWindowCaption =
        ZQStrDup(g_pGameDisplayName != nullptr ? g_pGameDisplayName : "Made with Vantor: Forlan");
    Function_AddRows(kBefore);
    if (!g_isNimbar) Function_AddRows(kJoystick);
    Function_AddRows(kAfter);
    if (g_isNimbar) AddGestureFunctions();
}
