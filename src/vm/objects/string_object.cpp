// String objects and String.prototype (split and replace are in
// string_split.cpp).
//
// Positions are UTF-16 unit counts held in doubles until they are clamped
// to the text, so no position arithmetic can overflow 32 bits. charAt and
// charCodeAt walk the UTF-8 text; the methods that compare unit runs make a
// C_UTF16String for the call. The index own-property lookup of String
// objects answers one-unit texts from a table the module keeps (the lookup
// hands out plain copies that nobody frees), and keeps the UTF-16 view of
// the last text it indexed, so a loop over s[i] stays linear.
//
// A member call on a primitive text reads its method along String.prototype's
// chain by the name's remembered slot, probing the prototypes' variables
// where they live (so a method replaced or deleted is seen at once), and
// the built-in methods run on the text itself (string_object.h); a String
// object stores its two properties by their remembered slots.
#include "vm/objects/string_object.h"

#include <utf8proc.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/values/js_convert.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/variable_names.h"
#include "core/values/variable_slot_hooks.h"
#include "core/values/variables.h"
#include "vm/exceptions.h"
#include "vm/objects/array_object.h"
#include "vm/objects/conversions.h"
#include "vm/objects/properties.h"
#include "vm/objects/standard_objects.h"

namespace {

const JS_MethodRow kPrototypeMethods[] = {
    {"toString", JS_String_prototype_toString, 0, JS_ATTR_METHOD},
    {"valueOf", JS_String_prototype_toString, 0, JS_ATTR_METHOD},
    {"charAt", JS_String_prototype_charAt, 1, JS_ATTR_METHOD},
    {"charCodeAt", JS_String_prototype_charCodeAt, 1, JS_ATTR_METHOD},
    {"concat", JS_String_prototype_concat, 1, JS_ATTR_METHOD},
    {"indexOf", JS_String_prototype_indexOf, 1, JS_ATTR_METHOD},
    {"lastIndexOf", JS_String_prototype_lastIndexOf, 1, JS_ATTR_METHOD},
    {"localeCompare", JS_String_prototype_localeCompare, 1, JS_ATTR_METHOD},
    {"match", JS_Global_unimplemented, 1, JS_ATTR_METHOD},
    {"replace", JS_String_prototype_replace, 1, JS_ATTR_METHOD},
    {"search", JS_Global_unimplemented, 1, JS_ATTR_METHOD},
    {"slice", JS_String_prototype_slice, 2, JS_ATTR_METHOD},
    {"split", JS_String_prototype_split, 2, JS_ATTR_METHOD},
    {"substring", JS_String_prototype_substring, 2, JS_ATTR_METHOD},
    {"toLowerCase", JS_String_prototype_toLowerCase, 0, JS_ATTR_METHOD},
    {"toLocaleLowerCase", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"toUpperCase", JS_String_prototype_toUpperCase, 0, JS_ATTR_METHOD},
    {"toLocaleUpperCase", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    {"trim", JS_String_prototype_trim, 0, JS_ATTR_METHOD},
};

const JS_MethodRow kConstructorMethods[] = {
    {"fromCharCode", JS_String_fromCharCode, 1, JS_ATTR_NONE},
};

} // namespace

std::span<const JS_MethodRow> JS_StringPrototypeMethods() {
    return kPrototypeMethods;
}

std::span<const JS_MethodRow> JS_StringConstructorMethods() {
    return kConstructorMethods;
}

// ---------------------------------------------------------------------------
// UTF-8 and UTF-16.

int UTF8_DecodeAt(const char* p, uint32_t* codePoint) {
    const auto lead = static_cast<unsigned char>(p[0]);
    int extra = 0;
    uint32_t value = lead;
    if (lead >= 0xC0 && lead < 0xE0) {
        extra = 1;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        extra = 2;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        extra = 3;
        value = lead & 0x07u;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(p[i]);
        if (next == 0) break;          // the text ends inside the sequence: what was read stands
        if ((next & 0xC0u) != 0x80u) { // broken off: the lead byte stands alone
            *codePoint = lead;
            return 1;
        }
        value = (value << 6) | (next & 0x3Fu);
        if (i == extra) {
            *codePoint = value;
            return extra + 1;
        }
    }
    if (extra == 0) {
        *codePoint = value;
        return 1;
    }
    // Cut short by the terminating zero: the bytes before it are used.
    int used = 1;
    while (used <= extra && p[used] != '\0') ++used;
    *codePoint = value;
    return used;
}

void UTF8_AppendCodePoint(std::string& text, uint32_t c) {
    if (c <= 0x7F) {
        text += static_cast<char>(c);
    } else if (c <= 0x7FF) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0xFFFF) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

bool IsHigh(uint16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(uint16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The units of one code point: 1 or 2.
int UnitsOf(uint32_t c, uint16_t* out) {
    if (c > 0xFFFF) {
        out[0] = static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10));
        out[1] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
        return 2;
    }
    out[0] = static_cast<uint16_t>(c);
    return 1;
}

} // namespace

bool UTF16_AppendUnits(std::string& text, const uint16_t* units, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t u = units[i];
        uint32_t c = u;
        if (IsHigh(u) && i + 1 < count) {
            const uint16_t next = units[i + 1];
            if (!IsLow(next)) continue; // dropped: the next unit is taken as usual
            c = 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (next - 0xDC00u);
            ++i;
        }
        if (c == 0) return false;
        UTF8_AppendCodePoint(text, c);
    }
    return true;
}

int32_t UTF8_U16Length(const char* text) {
    int32_t count = 0;
    if (text == nullptr) return 0;
    for (const char* p = text; *p != '\0';) {
        uint32_t c = 0;
        p += UTF8_DecodeAt(p, &c);
        count += c > 0xFFFF ? 2 : 1;
    }
    return count;
}

C_UTF16String::C_UTF16String(const char* text) {
    const int32_t n = UTF8_U16Length(text);
    units = static_cast<uint16_t*>(ZQ_Alloc(static_cast<size_t>(n) * 2 + 2));
    if (units == nullptr) return;
    int32_t k = 0;
    for (const char* p = text; p != nullptr && *p != '\0' && k < n;) {
        uint32_t c = 0;
        p += UTF8_DecodeAt(p, &c);
        uint16_t pair[2];
        const int m = UnitsOf(c, pair);
        for (int i = 0; i < m && k < n; ++i) units[k++] = pair[i];
    }
    count = k;
}

C_UTF16String::~C_UTF16String() {
    ZQ_Free(units);
}

void C_UTF16String::ToUTF8(RValue& out, int start, int length) const {
    if (start < 0) start = 0;
    if (start > count) start = count;
    if (length < 0) length = 0;
    if (length > count - start) length = count - start;
    std::string text;
    if (units != nullptr) UTF16_AppendUnits(text, units + start, length);
    FREE_RValue(&out);
    ZQSetStringBytes(&out, text.data(), text.size());
}

namespace {

const char* TextOfValue(const RValue& v) {
    if (v.Kind() != VALUE_STRING || v.pRefString == nullptr || v.pRefString->Get() == nullptr) return "";
    return v.pRefString->Get();
}

// The unit at a unit index of a UTF-8 text, walking from its start.
uint16_t UnitAt(const char* text, double index) {
    if (!(index >= 0)) return 0;
    double k = 0;
    for (const char* p = text; *p != '\0';) {
        uint32_t c = 0;
        p += UTF8_DecodeAt(p, &c);
        uint16_t pair[2];
        const int m = UnitsOf(c, pair);
        if (index < k + m) return pair[static_cast<int>(index - k)];
        k += m;
    }
    return 0;
}

// The module's record: one-unit texts made on demand (each keeps one
// reference, so the plain copies the index lookup hands out stay valid
// until the reset), and the UTF-16 view of the text last indexed (with a
// reference on its record, so the record's address cannot be reused).
struct StringRecord {
    RefString** unitTexts = nullptr; // 65536 entries, made on first use
    RefString* viewRecord = nullptr;
    C_UTF16String* view = nullptr;
};
StringRecord s_strings;

RefString* UnitText(uint16_t unit) {
    if (s_strings.unitTexts == nullptr) {
        s_strings.unitTexts = static_cast<RefString**>(ZQ_Alloc(sizeof(RefString*) * 65536));
        if (s_strings.unitTexts == nullptr) return nullptr;
    }
    RefString*& entry = s_strings.unitTexts[unit];
    if (entry == nullptr) {
        std::string text;
        UTF16_AppendUnits(text, &unit, 1);
        entry = RefString::Create(text.data(), text.size());
    }
    return entry;
}

const C_UTF16String* ViewOf(RefString* record) {
    if (record == nullptr) return nullptr;
    if (s_strings.viewRecord != record) {
        delete s_strings.view;
        if (s_strings.viewRecord != nullptr) s_strings.viewRecord->Dec();
        record->Inc();
        s_strings.viewRecord = record;
        s_strings.view = new C_UTF16String(record->Get() != nullptr ? record->Get() : "");
    }
    return s_strings.view;
}

// ToNumber of an argument, then made whole: NaN 0, else sign * floor(|x|).
// False when the conversion threw.
bool Position(int argc, RValue* args, int i, double* position) {
    RValue number = RValue_Undefined();
    number.kind = VALUE_UNSET;
    const RValue argument = i < argc ? args[i] : RValue_Undefined();
    const int status = F_JS_ToNumber(number, argument);
    double d = number.Kind() == VALUE_REAL ? number.val : std::nan("");
    FREE_RValue(&number);
    if (status == JS_CONVERT_EXCEPTION || g_fDoExceptionUnwind) return false;
    if (status == JS_CONVERT_FAILED) {
        JSThrowTypeError("NoMessage");
        return false;
    }
    if (std::isnan(d)) d = 0;
    *position = d < 0 ? -std::floor(-d) : std::floor(d);
    return true;
}

double Clamp(double v, double low, double high) {
    return v < low ? low : (v > high ? high : v);
}

void SetResultReal(RValue& result, double d) {
    FREE_RValue(&result);
    result = RValue_Real(d);
}

bool UnitsEqual(const uint16_t* a, const uint16_t* b, int32_t n) {
    return std::memcmp(a, b, static_cast<size_t>(n) * 2) == 0;
}

// Case mapping through utf8proc's simple mappings: one code point for one.
template <typename Map>
void MapCase(RValue& result, CInstance* self, Map map) {
    JS_MethodText s;
    if (!JS_StringThisText(self, &s)) return;
    std::string text;
    text.reserve(s.size());
    for (const char* p = s.c_str(); *p != '\0';) {
        uint32_t c = 0;
        p += UTF8_DecodeAt(p, &c);
        if (c <= 0x10FFFF) c = static_cast<uint32_t>(map(static_cast<utf8proc_int32_t>(c)));
        UTF8_AppendCodePoint(text, c);
    }
    JS_StringSetResult(result, text.data(), text.size());
}

bool TrimmedAway(uint32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0xA0:
        case 0x2028:
        case 0x2029: return true;
        default: return false;
    }
}

} // namespace

unsigned short UTF8_get_U16_at_pos(RValue& text, int index) {
    return UnitAt(TextOfValue(text), index);
}

// ---------------------------------------------------------------------------
// Shared by the methods.

JS_MethodText::JS_MethodText() : value(RValue_Undefined()) {}
JS_MethodText::~JS_MethodText() {
    FREE_RValue(&value);
}
const char* JS_MethodText::c_str() const {
    return TextOfValue(value);
}
size_t JS_MethodText::size() const {
    if (value.Kind() != VALUE_STRING || value.pRefString == nullptr || value.pRefString->Get() == nullptr)
        return 0;
    return std::strlen(value.pRefString->Get());
}

namespace {

bool ConvertText(const RValue& in, JS_MethodText* out) {
    FREE_RValue(&out->value);
    const int status = F_JS_ToString(out->value, in);
    if (status == JS_CONVERT_DONE && out->value.Kind() == VALUE_STRING && !g_fDoExceptionUnwind) return true;
    if (status == JS_CONVERT_FAILED || (status == JS_CONVERT_DONE && !g_fDoExceptionUnwind))
        JSThrowTypeError("NoMessage");
    return false;
}

bool IsStringObject(const ZQObjectBase* object) {
    return object != nullptr && object->m_className != nullptr &&
           std::strcmp(object->m_className, "String") == 0;
}

} // namespace

namespace {

// The self of a String method called on a primitive text: an address no
// object has, never read through.
alignas(16) char s_textThisMarker[16];
// The text the innermost JS_TextThis binds, or null.
const RValue* s_textThis = nullptr;
// The String method JS_StringMethodTakesText found last.
TRoutine s_last = nullptr;

CInstance* TextThisMarker() {
    return reinterpret_cast<CInstance*>(s_textThisMarker);
}

} // namespace

bool JS_StringMethodTakesText(TRoutine method) {
    // The last method found, first: a loop calls the same one again.
    if (method == s_last && method != nullptr) return true;
    if (method == nullptr || method == JS_Global_unimplemented) return false;
    for (const JS_MethodRow& row : kPrototypeMethods) {
        if (row.native == method) {
            s_last = method;
            return true;
        }
    }
    return false;
}

JS_TextThis::~JS_TextThis() {
    if (!m_bound) return;
    s_textThis = m_previous;
    FREE_RValue(&m_text);
}

ZQObjectBase* JS_TextThis::Bind(const RValue& text) {
    if (!m_bound) {
        m_previous = s_textThis;
        m_bound = true;
    }
    FREE_RValue(&m_text);
    COPY_RValue(&m_text, &text);
    s_textThis = &m_text;
    return reinterpret_cast<ZQObjectBase*>(TextThisMarker());
}

ZQObjectBase* JS_StringThisObject(CInstance* self) {
    if (self != TextThisMarker()) return reinterpret_cast<ZQObjectBase*>(self);
    if (s_textThis == nullptr) return nullptr;
    RValue made = RValue_Undefined();
    ZQObjectBase* object = nullptr;
    if (F_JS_ToObject(made, *s_textThis) == JS_CONVERT_DONE && made.Kind() == VALUE_OBJECT)
        object = made.pObj;
    FREE_RValue(&made);
    return object;
}

namespace {

// The slots of the names read from primitive texts, by variable id: a
// name's slot holds while the names registry stands still, so a read skips
// the name's lookup. Direct-mapped; a clash costs one lookup.
struct NameSlot {
    int id = -1;
    uint64_t epoch = 0;
    int slot = -1;
};
NameSlot s_nameSlots[64];

// The slots JS_StringObjectSlots gives, with the registry's epoch then.
struct ObjectSlots {
    uint64_t epoch = 0;
    int primitive = -1;
    int length = -1;
};
ObjectSlots s_objectSlots;

int SlotOfName(ZQObjectBase* holder, int id, const char* name) {
    NameSlot& entry = s_nameSlots[static_cast<uint32_t>(id) & 63u];
    const uint64_t epoch = Variable_NamesEpoch();
    if (entry.id == id && entry.epoch == epoch) return entry.slot;
    const int slot =
        g_variableSlotHooks.findSlot != nullptr ? g_variableSlotHooks.findSlot(holder, name) : -1;
    entry = NameSlot{id, epoch, slot};
    return slot;
}

// The property along String.prototype's chain as the chain walk finds it,
// probing each object's own variables by the remembered slot where the
// chain is the usual one (ordinary objects, at most String.prototype and
// Object.prototype); the general walk otherwise. Each probe reads the
// variable where it lives, so whatever changed on the chain is seen.
void FindOnStringChain(ZQObjectBase* prototype, int id, const char* name, RValue* found) {
    const int slot = SlotOfName(prototype, id, name);
    int steps = 0;
    for (ZQObjectBase* o = prototype; o != nullptr; o = o->m_pPrototype) {
        if (++steps > 2 || o == g_pGlobal ||
            o->m_pfnGetOwnProperty != reinterpret_cast<void*>(&JS_DefaultGetOwnProperty)) {
            JS_GetProperty(prototype, found, name);
            return;
        }
        if (const RValue* cell = JS_PeekOwnSlot(o, slot); cell != nullptr && cell->Kind() != VALUE_UNSET) {
            RValue_CopyBits(found, cell);
            return;
        }
    }
    found->v64 = 0;
    found->flags = 0;
    found->kind = VALUE_UNSET;
}

} // namespace

bool JS_StringObjectSlots(ZQObjectBase* object, int* primitiveSlot, int* lengthSlot) {
    if (s_objectSlots.epoch != Variable_NamesEpoch() || s_objectSlots.epoch == 0) {
        if (g_variableSlotHooks.findAllocSlot == nullptr) return false;
        const int primitive = g_variableSlotHooks.findAllocSlot(object, "[[PrimitiveValue]]");
        const int length = g_variableSlotHooks.findAllocSlot(object, "length");
        // Read after the lookups: registering a name raises the epoch.
        s_objectSlots = ObjectSlots{Variable_NamesEpoch(), primitive, length};
    }
    *primitiveSlot = s_objectSlots.primitive;
    *lengthSlot = s_objectSlots.length;
    return *primitiveSlot >= 0 && *lengthSlot >= 0;
}

bool JS_StringPrimitiveGet(const RValue& text, int nameId, RValue* out) {
    (void)text; // every text has the same chain; its own names are refused below
    ZQObjectBase* prototype = JS_Standard_Builtin_String_Prototype;
    const char* name = Variable_GetName(nameId);
    if (prototype == nullptr || name == nullptr || name[0] == '\0' || name[0] == '[' ||
        (name[0] >= '0' && name[0] <= '9') || std::strcmp(name, "length") == 0)
        return false;
    RValue found;
    FindOnStringChain(prototype, nameId, name, &found);
    if (JS_IsAccessorDescriptor(&found)) return false;
    FREE_RValue(out);
    if (found.Kind() == VALUE_UNSET)
        *out = found;
    else
        COPY_RValue(out, &found);
    return true;
}

bool JS_StringThisText(CInstance* self, JS_MethodText* out) {
    if (self == TextThisMarker()) {
        if (s_textThis == nullptr || s_textThis->Kind() != VALUE_STRING) {
            JSThrowTypeError("NoMessage");
            return false;
        }
        FREE_RValue(&out->value);
        COPY_RValue(&out->value, s_textThis);
        return true;
    }
    auto* object = reinterpret_cast<ZQObjectBase*>(self);
    if (object == nullptr) {
        JSThrowTypeError("NoMessage");
        return false;
    }
    if (IsStringObject(object)) {
        // A String object's text is its primitive value, read directly
        // rather than through a valueOf call.
        RValue primitive;
        JS_DefaultGetOwnProperty(object, &primitive, "[[PrimitiveValue]]");
        if (primitive.Kind() == VALUE_STRING) {
            FREE_RValue(&out->value);
            COPY_RValue(&out->value, &primitive);
            return true;
        }
    }
    RValue self_;
    self_.pObj = object;
    self_.flags = 0;
    self_.kind = VALUE_OBJECT;
    return ConvertText(self_, out);
}

bool JS_StringArgumentText(int argc, RValue* args, int i, JS_MethodText* out) {
    return ConvertText(i < argc ? args[i] : RValue_Undefined(), out);
}

void JS_StringSetResult(RValue& result, const char* bytes, size_t length) {
    FREE_RValue(&result);
    ZQSetStringBytes(&result, bytes, length);
}

// ---------------------------------------------------------------------------
// The own-property operation.

void JS_String_GetOwnProperty(ZQObjectBase* object, RValue* out, const char* name) {
    JS_DefaultGetOwnProperty(object, out, name);
    if (out->Kind() != VALUE_UNSET && out->Kind() != VALUE_UNDEFINED) return;
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNSET;
    // Only the decimal text of a whole number names an index: no sign, no
    // leading zero, no fraction.
    if (name == nullptr || name[0] == '\0' || (name[0] == '0' && name[1] != '\0')) return;
    int64_t index = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return;
        index = index * 10 + (*p - '0');
        if (index > INT32_MAX) return;
    }
    RValue primitive;
    JS_DefaultGetOwnProperty(object, &primitive, "[[PrimitiveValue]]");
    if (primitive.Kind() != VALUE_STRING) return;
    const C_UTF16String* view = ViewOf(primitive.pRefString);
    if (view == nullptr || index >= view->count) {
        out->kind = VALUE_UNDEFINED;
        return;
    }
    RefString* unit = UnitText(view->units[index]);
    if (unit == nullptr) return;
    out->pRefString = unit;
    out->flags = RVALUE_FLAG_ENUMERABLE;
    out->kind = VALUE_STRING;
}

// ---------------------------------------------------------------------------
// Methods.

BUILTIN(JS_String_prototype_toString) {
    (void)other;
    (void)argc;
    (void)args;
    if (self == TextThisMarker()) {
        // A primitive text is its own String object's primitive value.
        JS_MethodText s;
        if (!JS_StringThisText(self, &s)) return;
        FREE_RValue(&result);
        COPY_RValue(&result, &s.value);
        return;
    }
    auto* object = reinterpret_cast<ZQObjectBase*>(self);
    if (!IsStringObject(object)) return JSThrowTypeError("NoMessage");
    RValue primitive;
    JS_DefaultGetOwnProperty(object, &primitive, "[[PrimitiveValue]]");
    if (primitive.Kind() != VALUE_STRING) return JSThrowTypeError("NoMessage");
    FREE_RValue(&result);
    COPY_RValue(&result, &primitive);
}

BUILTIN(JS_String_prototype_charAt) {
    (void)other;
    JS_MethodText s;
    double p = 0;
    if (!JS_StringThisText(self, &s) || !Position(argc, args, 0, &p)) return;
    const uint16_t unit = UnitAt(s.c_str(), p);
    std::string text;
    if (unit != 0) UTF16_AppendUnits(text, &unit, 1);
    JS_StringSetResult(result, text.data(), text.size());
}

BUILTIN(JS_String_prototype_charCodeAt) {
    (void)other;
    JS_MethodText s;
    double p = 0;
    if (!JS_StringThisText(self, &s) || !Position(argc, args, 0, &p)) return;
    SetResultReal(result, UnitAt(s.c_str(), p));
}

BUILTIN(JS_String_prototype_concat) {
    (void)other;
    JS_MethodText s;
    if (!JS_StringThisText(self, &s)) return;
    std::string text(s.c_str(), s.size());
    for (int i = 0; i < argc; ++i) {
        JS_MethodText piece;
        if (!JS_StringArgumentText(argc, args, i, &piece)) return;
        text.append(piece.c_str(), piece.size());
    }
    JS_StringSetResult(result, text.data(), text.size());
}

BUILTIN(JS_String_prototype_indexOf) {
    (void)other;
    JS_MethodText s;
    JS_MethodText t;
    double pos = 0;
    if (!JS_StringThisText(self, &s) || !JS_StringArgumentText(argc, args, 0, &t)) return;
    if (argc >= 2 && !Position(argc, args, 1, &pos)) return;
    C_UTF16String source(s.c_str());
    C_UTF16String search(t.c_str());
    const auto start = static_cast<int32_t>(Clamp(pos, 0, source.count));
    if (search.count == 0) return SetResultReal(result, start);
    for (int32_t k = start; k <= source.count - search.count; ++k)
        if (UnitsEqual(source.units + k, search.units, search.count)) return SetResultReal(result, k);
    SetResultReal(result, -1);
}

BUILTIN(JS_String_prototype_lastIndexOf) {
    (void)other;
    JS_MethodText s;
    JS_MethodText t;
    if (!JS_StringThisText(self, &s) || !JS_StringArgumentText(argc, args, 0, &t)) return;
    C_UTF16String source(s.c_str());
    C_UTF16String search(t.c_str());
    double start = source.count;
    if (argc >= 2 && !Position(argc, args, 1, &start)) return;
    const double k0 = std::fmin(start, static_cast<double>(source.count) - search.count);
    if (k0 < 0) return SetResultReal(result, -1);
    for (auto k = static_cast<int32_t>(k0); k >= 0; --k)
        if (UnitsEqual(source.units + k, search.units, search.count)) return SetResultReal(result, k);
    SetResultReal(result, -1);
}

BUILTIN(JS_String_prototype_localeCompare) {
    (void)other;
    JS_MethodText s;
    JS_MethodText that;
    if (!JS_StringThisText(self, &s) || !JS_StringArgumentText(argc, args, 0, &that)) return;
    const int order = std::strcmp(s.c_str(), that.c_str());
    SetResultReal(result, order < 0 ? -1 : (order > 0 ? 1 : 0));
}

BUILTIN(JS_String_prototype_slice) {
    (void)other;
    JS_MethodText s;
    double start = 0;
    if (!JS_StringThisText(self, &s) || !Position(argc, args, 0, &start)) return;
    C_UTF16String units(s.c_str());
    const double length = units.count;
    double end = length;
    if (argc >= 2 && args[1].Kind() != VALUE_UNDEFINED && !Position(argc, args, 1, &end)) return;
    const double from = start < 0 ? std::fmax(length + start, 0) : std::fmin(start, length);
    const double to = end < 0 ? std::fmax(length + end, 0) : std::fmin(end, length);
    units.ToUTF8(result, static_cast<int>(from), static_cast<int>(std::fmax(to - from, 0)));
}

BUILTIN(JS_String_prototype_substring) {
    (void)other;
    JS_MethodText s;
    double start = 0;
    if (!JS_StringThisText(self, &s) || !Position(argc, args, 0, &start)) return;
    C_UTF16String units(s.c_str());
    const double length = units.count;
    double end = length;
    if (argc >= 2 && args[1].Kind() != VALUE_UNDEFINED && !Position(argc, args, 1, &end)) return;
    start = Clamp(start, 0, length);
    end = Clamp(end, 0, length);
    const double from = std::fmin(start, end);
    units.ToUTF8(result, static_cast<int>(from), static_cast<int>(std::fmax(start, end) - from));
}

BUILTIN(JS_String_prototype_toLowerCase) {
    (void)other;
    (void)argc;
    (void)args;
    MapCase(result, self, utf8proc_tolower);
}

BUILTIN(JS_String_prototype_toUpperCase) {
    (void)other;
    (void)argc;
    (void)args;
    MapCase(result, self, utf8proc_toupper);
}

BUILTIN(JS_String_prototype_trim) {
    (void)other;
    (void)argc;
    (void)args;
    JS_MethodText s;
    if (!JS_StringThisText(self, &s)) return;
    const char* text = s.c_str();
    const char* p = text;
    while (*p != '\0') {
        uint32_t c = 0;
        const int n = UTF8_DecodeAt(p, &c);
        if (!TrimmedAway(c)) break;
        p += n;
    }
    const char* end = p; // just past the last code point that stays
    for (const char* q = p; *q != '\0';) {
        uint32_t c = 0;
        q += UTF8_DecodeAt(q, &c);
        if (!TrimmedAway(c)) end = q;
    }
    JS_StringSetResult(result, p, static_cast<size_t>(end - p));
}

BUILTIN(JS_String_fromCharCode) {
    (void)self;
    (void)other;
    // Units are turned into text together (a pair joins across two
    // arguments), so they are gathered first.
    std::vector<uint16_t> units;
    units.reserve(argc > 0 ? static_cast<size_t>(argc) : 0);
    for (int i = 0; i < argc; ++i) {
        RValue number = RValue_Undefined();
        number.kind = VALUE_UNSET;
        const int status = F_JS_ToNumber(number, args[i]);
        const double d = number.Kind() == VALUE_REAL ? number.val : 0.0;
        FREE_RValue(&number);
        if (status == JS_CONVERT_EXCEPTION || g_fDoExceptionUnwind) return;
        // ToUint16: the low 16 bits of the integer part; NaN and infinities 0.
        uint16_t unit = 0;
        if (std::isfinite(d))
            unit = static_cast<uint16_t>(static_cast<int64_t>(std::fmod(std::trunc(d), 65536.0)));
        units.push_back(unit);
    }
    std::string text;
    UTF16_AppendUnits(text, units.data(), static_cast<int32_t>(units.size()));
    JS_StringSetResult(result, text.data(), text.size());
}

BUILTIN(F_JSStringCall) {
    (void)self;
    (void)other;
    if (argc < 1 || args[0].Kind() == VALUE_UNSET) return JS_StringSetResult(result, "", 0);
    JS_MethodText s;
    if (!JS_StringArgumentText(argc, args, 0, &s)) return;
    JS_StringSetResult(result, s.c_str(), s.size());
}

void JS_String_Reset() {
    if (s_strings.unitTexts != nullptr) {
        for (int i = 0; i < 65536; ++i)
            if (s_strings.unitTexts[i] != nullptr) s_strings.unitTexts[i]->Dec();
        ZQ_Free(s_strings.unitTexts);
    }
    delete s_strings.view;
    if (s_strings.viewRecord != nullptr) s_strings.viewRecord->Dec();
    s_strings = StringRecord{};
    for (NameSlot& entry : s_nameSlots) entry = NameSlot{};
    s_objectSlots = ObjectSlots{};
    s_last = nullptr;
}
