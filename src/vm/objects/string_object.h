// String objects of the script object runtime: the UTF-16 view of a UTF-8
// text, String.prototype's methods, String called as a function,
// String.fromCharCode and the index own-property operation.
//
// Script texts are zero-terminated UTF-8; script code counts positions,
// lengths and character codes in UTF-16 units. Every reader here stops at
// the text's zero, also inside a sequence it cuts short, so an ill-formed
// text is never read past its end: a byte that cannot start a sequence (a
// stray continuation byte, 0xF8 and up) and a lead byte whose sequence is
// broken off by a byte that does not continue it each stand for the code
// point of the byte's own value.
#pragma once

#include <cstdint>
#include <string>

#include "core/registries/function_table.h"
#include "core/values/rvalue.h"

class ZQObjectBase;

// The UTF-16 units of one text, made for one call (or kept by the view cache).
class C_UTF16String {
public:
    explicit C_UTF16String(const char* text);
    virtual ~C_UTF16String();
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    // Writes units start to start + count - 1 (clamped to the view) into
    // `out` (released first) as a new UTF-8 string, by the units-to-text rule.
    void ToUTF8(RValue& out, int start, int count) const;

    uint16_t* units = nullptr;
    int32_t count = 0;
};

// Decodes one code point at `p` (which points inside a zero-terminated
// text, not at its zero); returns the bytes it used (1 to 4).
int UTF8_DecodeAt(const char* p, uint32_t* codePoint);
// Appends the UTF-8 form of a code point (lone surrogates as three bytes).
void UTF8_AppendCodePoint(std::string& text, uint32_t codePoint);
// Appends units by the units-to-text rule: pairs join, a lone low
// surrogate or a high surrogate at the end stands for itself, a high
// surrogate followed by any other unit is dropped; a unit 0 ends the text
// (the result is false then).
bool UTF16_AppendUnits(std::string& text, const uint16_t* units, int32_t count);
// The number of UTF-16 units of a text.
int32_t UTF8_U16Length(const char* text);

// The unit at a unit index of a string value's text; 0 when the index is
// negative, at or past the end, or the value holds no text.
unsigned short UTF8_get_U16_at_pos(RValue& text, int index);

// String.prototype's methods and String's fromCharCode, in their table
// order, are JS_StringPrototypeMethods() and JS_StringConstructorMethods();
// F_JSStringCall and JS_String_GetOwnProperty are declared with the other
// standard objects' natives (vm/objects/standard_objects.h).

BUILTIN(JS_String_prototype_toString);
BUILTIN(JS_String_prototype_charAt);
BUILTIN(JS_String_prototype_charCodeAt);
BUILTIN(JS_String_prototype_concat);
BUILTIN(JS_String_prototype_indexOf);
BUILTIN(JS_String_prototype_lastIndexOf);
BUILTIN(JS_String_prototype_localeCompare);
BUILTIN(JS_String_prototype_replace);
BUILTIN(JS_String_prototype_slice);
BUILTIN(JS_String_prototype_split);
BUILTIN(JS_String_prototype_substring);
BUILTIN(JS_String_prototype_toLowerCase);
BUILTIN(JS_String_prototype_toUpperCase);
BUILTIN(JS_String_prototype_trim);
BUILTIN(JS_String_fromCharCode);

// Releases the shared one-unit texts and the view cache (a fresh run's state).
void JS_String_Reset();

// ---- shared by the String methods (string_object.cpp, string_split.cpp)

// A text the method works on, released with it.
struct JS_MethodText {
    RValue value;
    JS_MethodText();
    ~JS_MethodText();
    JS_MethodText(const JS_MethodText&) = delete;
    JS_MethodText& operator=(const JS_MethodText&) = delete;
    const char* c_str() const;
    size_t size() const;
};
// ToString(this): false when the method must return (TypeError "NoMessage"
// thrown for a value without a primitive, or an exception pending).
bool JS_StringThisText(CInstance* self, JS_MethodText* out);
// ToString of argument i (undefined past argc); false as above.
bool JS_StringArgumentText(int argc, RValue* args, int i, JS_MethodText* out);
// Sets a built-in's result to a new string of the bytes.
void JS_StringSetResult(RValue& result, const char* bytes, size_t length);

// The slots of a String object's own "[[PrimitiveValue]]" and "length",
// registered at the first call and remembered while the names registry
// stands still; false when the registry gives none (the names are then
// added by name, which stores nothing either).
bool JS_StringObjectSlots(ZQObjectBase* object, int* primitiveSlot, int* lengthSlot);

// ---- a String method called on a primitive text
//
// A member call on a primitive text would make a String object only for the
// method to read the text back out of it. The methods of String.prototype's
// table that read their this only as text (through JS_StringThisText) are
// called instead with the text itself: their self is then a marker that
// JS_StringThisText answers with the text bound by the innermost JS_TextThis
// still alive, and JS_StringThisObject turns into a String object where a
// method hands its this on (replace's callback). Every answer is the one the
// String object would have given. Nothing else may be called with the
// marker: it is no object.

// True for the built-in String methods that take a primitive text as this.
bool JS_StringMethodTakesText(TRoutine method);

// Binds a primitive text as the marker's this for the life of the scope
// (calls nest: the scope puts back the text it replaced). It holds a
// reference on the text, so the caller's value may be released meanwhile.
class JS_TextThis {
public:
    JS_TextThis() = default;
    ~JS_TextThis();
    JS_TextThis(const JS_TextThis&) = delete;
    JS_TextThis& operator=(const JS_TextThis&) = delete;
    // Binds `text` (a string value) and returns the marker to call with.
    ZQObjectBase* Bind(const RValue& text);

private:
    bool m_bound = false;
    RValue m_text = RValue_Undefined();
    const RValue* m_previous = nullptr;
};

// A named property read on a primitive text without its String object:
// false, with `out` untouched, when only that object can answer (a name it
// holds itself: its length, an index, its primitive value; or an accessor
// on the chain, whose getter would see the object as this). Otherwise
// `out` (released first) is a copy of the property String.prototype's
// chain holds, or unset when none does, as F_JS_Object_Get would give it.
// The name is the variable id's (Variable_GetName).
bool JS_StringPrimitiveGet(const RValue& text, int nameId, RValue* out);

// The object a String method's self is: self itself, or for the marker a
// new String object of the bound text (left to the collector, as a
// conversion's wrapper is). Null when none could be made.
ZQObjectBase* JS_StringThisObject(CInstance* self);
