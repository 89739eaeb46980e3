// The global built-in variables of the mouse and the keyboard: windows onto
// the input state.
#include "world/input/input_variables.h"

#include "core/base/utf8.h"
#include "core/registries/builtin_variable_access.h"
#include "world/input/input_state.h"
#include "world/input/pointer_hooks.h"

using namespace builtin_vars;

namespace {

// Device 0's position comes through Pointer_RoomPosition, so it is in room coordinates through the
// views while a room runs and in window pixels otherwise. Only a getter exists: the table lists
// mouse_x and mouse_y read-only.
bool GV_mouse_x(CInstance*, int, RValue* out) {
    return Put(out, GR_Window_Views_Mouse_Get_X(0));
}
bool GV_mouse_y(CInstance*, int, RValue* out) {
    return Put(out, GR_Window_Views_Mouse_Get_Y(0));
}
bool GV_mouse_button(CInstance*, int, RValue* out) {
    return Put(out, IO_Button_Current_Get(0));
}
// Every setter turns the value into an integer through Rint and reports success whatever it was
// given.
bool SV_mouse_button(CInstance*, int, RValue* in) {
    IO_Button_Current_Set(Rint(in), 0);
    return true;
}
bool GV_mouse_lastbutton(CInstance*, int, RValue* out) {
    return Put(out, IO_Button_Last_Get(0));
}
bool SV_mouse_lastbutton(CInstance*, int, RValue* in) {
    IO_Button_Last_Set(Rint(in), 0);
    return true;
}
bool GV_keyboard_key(CInstance*, int, RValue* out) {
    return Put(out, IO_Key_Current_Get());
}
bool SV_keyboard_key(CInstance*, int, RValue* in) {
    IO_Key_Current_Set(Rint(in));
    return true;
}
bool GV_keyboard_lastkey(CInstance*, int, RValue* out) {
    return Put(out, IO_Key_Last_Get());
}
bool SV_keyboard_lastkey(CInstance*, int, RValue* in) {
    IO_Key_Last_Set(Rint(in));
    return true;
}
// The last character is cut to 16 bits before encoding. Any such code point takes at most three
// UTF-8 bytes, so the four-byte buffer always keeps room for the terminator.
bool GV_keyboard_lastchar(CInstance*, int, RValue* out) {
    char text[4] = {};
    char* cursor = text;
    utf8_add_char(&cursor, static_cast<uint16_t>(IO_Char_Last_Get()));
    *cursor = '\0';
    return PutText(out, text);
}
// Only the first byte of a string is taken; other kinds change nothing.
bool SV_keyboard_lastchar(CInstance*, int, RValue* in) {
    const char* text = StringText(in);
    if (text != nullptr && text[0] != '\0') IO_Char_Last_Set(text[0]);
    return true;
}
bool GV_keyboard_string(CInstance*, int, RValue* out) {
    return PutText(out, IO_String_Get());
}
bool SV_keyboard_string(CInstance*, int, RValue* in) {
    IO_String_Set(StringText(in));
    return true;
}

// Two mouse positions are read-only. The other six rows also take a setter.
const SBuiltInVariableRow kInput[] = {
    ZQ_VAR_RO(mouse_x),           ZQ_VAR_RO(mouse_y),         ZQ_VAR_RW(mouse_button),
    ZQ_VAR_RW(mouse_lastbutton),  ZQ_VAR_RW(keyboard_key),    ZQ_VAR_RW(keyboard_lastkey),
    ZQ_VAR_RW(keyboard_lastchar), ZQ_VAR_RW(keyboard_string),
};

} // namespace

// The span covers the whole table, so callers see all eight rows in this order.
std::span<const SBuiltInVariableRow> InputVariables_All() {
    return kInput;
}
