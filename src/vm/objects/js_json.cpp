// JSON.stringify and JSON.parse.
//
// Both bridge to the data module. The general value encoder makes json-c
// trees (handing script objects to EncodeObject here, through its hook) that
// the one JSON writer prints; stringify writes the same text without the
// tree, walking the script values itself and writing their scalars with that
// writer's own pieces (a tree costs an allocation per value and its release
// as much again, which stringify must not pay for each value it writes):
// the layout is the writer's, and a test holds the two paths to the same
// text. Values that are not script objects or plain scalars (maps, lists,
// runtime arrays, pointers, integers) still go through the encoder. Parse
// reads with the one JSON reader and turns the tree into script values.
// Texts therefore look the same as every other JSON the runtime writes
// ("1.000000", "\/", "{ \"a\": 1.000000 }").
//
// An Array object is written as a JSON array of its elements, 0 to length
// - 1, whatever their attributes (push and parse store elements that are not
// enumerable), a hole as null, and its named properties left out: written
// as an object, every parsed or pushed array would come back empty.
//
// What must stay true:
// - Neither direction recurses without bound. The reader refuses nesting
//   past its fixed depth (a SyntaxError here), so the tree walk of parse is
//   bounded by it. Encoding keeps the objects it is inside: an object met
//   again (one that holds itself, directly or through others) makes
//   stringify throw TypeError, and nesting past JS_JSON_MAX_ENCODE_DEPTH
//   RangeError, instead of recursing until the stack runs out.
// - Parse counts what the tree and the objects made of it will take as the
//   reader builds the tree, and throws RangeError past the allocation bound
//   of built-ins, before any object is made.
// - An object or array named from several places is written at each, so a
//   few levels of sharing make a text exponential in their depth. A text
//   that passes 4 MiB as stringify writes it is dropped; a walk that builds
//   nothing then counts it from below (each shared object walked once) and
//   throws RangeError past the allocation bound before it is built again;
//   that second text walk counts too, and stops as soon as the text would
//   pass the bound.
// - Every tree and the reader are released on every path.
#include "vm/objects/js_json.h"

#include <json-c/json_object.h>
#include <json-c/json_object_iterator.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/script_allocation.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "data/ds_tables.h"
#include "data/json_convert.h"
#include "data/json_object_hooks.h"
#include "data/json_reader.h"
#include "data/json_writer.h"
#include "vm/exceptions.h"
#include "vm/objects/array_object.h"
#include "vm/objects/builtin_values.h"
#include "vm/objects/conversions.h"
#include "vm/objects/properties.h"
#include "vm/objects/property_iterator.h"
#include "vm/objects/standard_objects.h"

namespace {

enum class EncodeFault { kNone, kCycle, kTooDeep, kTooLong };

// The objects being encoded, outermost first, and the first fault met.
// Encoding runs on the main thread only. Within JSON.stringify a fault stops
// the whole encoding and is thrown; for the data module's own encoders
// (json_encode of a map holding an object) it only cuts that object, as
// they cut a structure met again, and the encoding goes on.
std::vector<const ZQObjectBase*> s_encoding;
size_t s_deepest = 0; // the most objects open at once, for stringify's first walk
EncodeFault s_fault = EncodeFault::kNone;
bool s_stringifying = false;

// True while members are still to be encoded: after a fault stringify stops.
bool Going() {
    return !s_stringifying || s_fault == EncodeFault::kNone;
}

// Opens the object; false when it must not be encoded here.
bool Enter(const ZQObjectBase* object) {
    if (!Going()) return false;
    EncodeFault fault = EncodeFault::kNone;
    if (s_encoding.size() >= JS_JSON_MAX_ENCODE_DEPTH) fault = EncodeFault::kTooDeep;
    for (const ZQObjectBase* open : s_encoding)
        if (open == object) fault = EncodeFault::kCycle;
    if (fault != EncodeFault::kNone) {
        if (s_stringifying) s_fault = fault;
        return false;
    }
    s_encoding.push_back(object);
    s_deepest = std::max(s_deepest, s_encoding.size());
    return true;
}

// An array node as a new Array object whose element store receives each
// element with attributes 6.
void ParseArray(json_object* node, RValue& out) {
    FREE_RValue(&out);
    const size_t count = json_object_array_length(node);
    ZQObjectBase* array = JS_Array_New(static_cast<uint32_t>(std::min<size_t>(count, UINT32_MAX)));
    if (array == nullptr) return;
    JS_ResultObject(out, array);
    ZQObjectBase* store = JS_Array_Store(array);
    for (size_t i = 0; i < count && store != nullptr; ++i) {
        RValue element = RValue_Undefined();
        json_parse(json_object_array_get_idx(node, i), element);
        SetArrayEntry(store, i, &element);
        FREE_RValue(&element);
    }
}

} // namespace

json_object* EncodeObject(const RValue* objectValue) {
    ZQObjectBase* object = objectValue->pObj;
    // Accessor properties are not called: they have no JSON form.
    if (object == nullptr || object->m_kind == OBJECT_KIND_ACCESSOR) return nullptr;
    if (!Enter(object)) return nullptr;
    if (JS_IsArrayObject(object)) {
        json_object* elements = json_object_new_array();
        ZQObjectBase* store = JS_Array_Store(object);
        const uint32_t length = store != nullptr ? JS_Array_Length(store) : 0;
        for (uint32_t k = 0; k < length && Going(); ++k) {
            const RValue* element = &store->m_slots[k];
            json_object_array_add(elements, element->Kind() == VALUE_UNSET ? nullptr : EncodeValue(element));
        }
        s_encoding.pop_back();
        return elements;
    }
    json_object* members = json_object_new_object();
    ZQObject_PropertyNameIterator names(object, 1); // enumerable properties only
    RValue name = JS_UnsetValue();
    RValue value = JS_UnsetValue();
    while (Going() && names.Next(&name, &value)) {
        const char* text = name.pRefString != nullptr ? name.pRefString->Get() : nullptr;
        if (text == nullptr) continue;
        // The iterator hands a plain copy of the own value; a name it lists
        // without one is looked for up the prototype chain.
        if (value.Kind() == VALUE_UNSET) JS_GetProperty(object, &value, text);
        json_object_object_add(members, text, value.Kind() == VALUE_UNSET ? nullptr : EncodeValue(&value));
        value = JS_UnsetValue();
    }
    FREE_RValue(&name);
    s_encoding.pop_back();
    return members;
}

namespace {

// EncodeObject's walk, building nothing: an object's or array's node and
// member table, and each member's name and value as the data encoder counts
// them, until the count passes the limit.
int64_t ObjectCost(const RValue* objectValue, int64_t limit) {
    constexpr int64_t kNodeBytes = 64 + 16 * 40; // as the data encoder counts a map
    ZQObjectBase* object = objectValue->pObj;
    if (object == nullptr || object->m_kind == OBJECT_KIND_ACCESSOR || !Enter(object)) return 0;
    int64_t bytes = kNodeBytes;
    if (JS_IsArrayObject(object)) {
        ZQObjectBase* store = JS_Array_Store(object);
        const uint32_t length = store != nullptr ? JS_Array_Length(store) : 0;
        for (uint32_t k = 0; k < length && bytes <= limit && Going(); ++k)
            bytes += EncodeValueCost(&store->m_slots[k], limit - bytes);
    } else {
        ZQObject_PropertyNameIterator names(object, 1);
        RValue name = JS_UnsetValue();
        RValue value = JS_UnsetValue();
        while (bytes <= limit && Going() && names.Next(&name, &value)) {
            const char* text = name.pRefString != nullptr ? name.pRefString->Get() : nullptr;
            if (text == nullptr) continue;
            if (value.Kind() == VALUE_UNSET) JS_GetProperty(object, &value, text);
            bytes += static_cast<int64_t>(std::strlen(text));
            if (value.Kind() != VALUE_UNSET) bytes += EncodeValueCost(&value, limit - bytes);
            value = JS_UnsetValue();
        }
        FREE_RValue(&name);
    }
    s_encoding.pop_back();
    return bytes;
}

// Most texts are short: stringify writes the text at once, and only a text
// that passes this length is counted by a first walk and written again.
constexpr int64_t kFirstTryBytes = int64_t{4} << 20;

// Where stringify's walk goes. TextOut writes the text, up to its limit.
// LengthOut, a walk that builds nothing, counts the text's length from
// below: the punctuation, names and strings as they stand (escapes only
// lengthen them), a number as one byte, a map's or list's tree as its
// encoder counts it. A text refused on that count is not built; the text
// walk counts too, as numbers may be longer.
struct TextOut {
    std::string& text;
    int64_t limit; // a first try stops short of the bound
    int64_t Size() const { return static_cast<int64_t>(text.size()); }
    int64_t Limit() const { return limit; }
    void Put(const char* piece) { text.append(piece); }
    void Double(double d) { JsonText_AppendDouble(d, text); }
    void String(const char* bytes, size_t length) { JsonText_AppendString(bytes, length, text); }
    void Tree(const RValue* v, int64_t) {
        json_object* tree = EncodeValue(v);
        JsonText_Append(tree, text);
        json_object_put(tree);
    }
};

struct LengthOut {
    struct Known {
        int64_t length; // of the object's text
        size_t height;  // the most objects its walk had open below it
    };
    std::unordered_map<const ZQObjectBase*, Known> known;
    int64_t length = 0;
    int64_t Size() const { return length; }
    int64_t Limit() const { return kScriptAllocationBytes; }
    void Put(const char* piece) { length += static_cast<int64_t>(std::strlen(piece)); }
    void Double(double) { length += 1; }
    void String(const char*, size_t bytes) { length += static_cast<int64_t>(bytes) + 2; }
    void Tree(const RValue*, int64_t cost) { length += cost; }
};

// False, with the fault set, once the text holds more than the bound or
// `more` bytes would take it there.
template <typename Out>
bool Fits(const Out& out, int64_t more) {
    if (out.Size() + more <= out.Limit()) return true;
    if (s_fault == EncodeFault::kNone) s_fault = EncodeFault::kTooLong;
    return false;
}

template <typename Out>
void WriteValue(const RValue* v, Out& out);

// An Array object's elements as EncodeObject encodes them, written straight
// to text.
template <typename Out>
void WriteArray(ZQObjectBase* array, Out& out) {
    out.Put("[");
    ZQObjectBase* store = JS_Array_Store(array);
    const uint32_t length = store != nullptr ? JS_Array_Length(store) : 0;
    for (uint32_t k = 0; k < length && s_fault == EncodeFault::kNone; ++k) {
        out.Put(k == 0 ? " " : ", ");
        const RValue* element = &store->m_slots[k];
        if (element->Kind() == VALUE_UNSET)
            out.Put("null");
        else
            WriteValue(element, out);
    }
    s_encoding.pop_back();
    out.Put(" ]");
}

// A script object as EncodeObject encodes it, written straight to text.
template <typename Out>
void WriteObjectOnce(ZQObjectBase* object, Out& out) {
    if (object == nullptr || object->m_kind == OBJECT_KIND_ACCESSOR || !Enter(object)) {
        out.Put("null");
        return;
    }
    if (JS_IsArrayObject(object)) return WriteArray(object, out);
    out.Put("{");
    bool first = true;
    ZQObject_PropertyNameIterator names(object, 1); // enumerable properties only
    RValue name = JS_UnsetValue();
    RValue value = JS_UnsetValue();
    while (s_fault == EncodeFault::kNone && names.Next(&name, &value)) {
        const char* text = name.pRefString != nullptr ? name.pRefString->Get() : nullptr;
        if (text == nullptr) continue;
        if (value.Kind() == VALUE_UNSET) JS_GetProperty(object, &value, text);
        out.Put(first ? " " : ", ");
        first = false;
        const size_t length = std::strlen(text);
        if (Fits(out, static_cast<int64_t>(length))) out.String(text, length);
        out.Put(": ");
        if (value.Kind() == VALUE_UNSET)
            out.Put("null");
        else
            WriteValue(&value, out);
        value = JS_UnsetValue();
    }
    FREE_RValue(&name);
    s_encoding.pop_back();
    out.Put(" }");
}

template <typename Out>
void WriteObject(ZQObjectBase* object, Out& out) {
    WriteObjectOnce(object, out);
}

// The first walk counts an object met again elsewhere by what its first
// walk found, so shared levels cost one walk each rather than one per place.
// Any cut ends stringify (a cycle or too deep a nesting is its fault), so a
// walk that ended without one counts the same wherever the object is met,
// as long as its nesting fits the depth bound there.
void WriteObject(ZQObjectBase* object, LengthOut& out) {
    const size_t depth = s_encoding.size();
    auto found = out.known.find(object);
    if (found != out.known.end() && depth + found->second.height <= JS_JSON_MAX_ENCODE_DEPTH) {
        out.length += found->second.length;
        s_deepest = std::max(s_deepest, depth + found->second.height);
        return;
    }
    const size_t outerDeepest = s_deepest;
    s_deepest = depth;
    const int64_t start = out.length;
    WriteObjectOnce(object, out);
    if (s_fault == EncodeFault::kNone && object != nullptr)
        out.known[object] = {out.length - start, s_deepest - depth};
    s_deepest = std::max(s_deepest, outerDeepest);
}

template <typename Out>
void WriteValue(const RValue* v, Out& out) {
    if (!Fits(out, 0)) return;
    if ((v->kind & ~MASK_KIND_RVALUE) == 0) {
        switch (v->Kind()) {
            case VALUE_REAL: out.Double(v->val); return;
            case VALUE_STRING: {
                const char* text = v->pRefString != nullptr ? v->pRefString->Get() : nullptr;
                if (text == nullptr) text = "";
                const size_t length = std::strlen(text);
                if (Fits(out, static_cast<int64_t>(length))) out.String(text, length);
                return;
            }
            case VALUE_BOOL: out.Put(v->val != 0 && !std::isnan(v->val) ? "true" : "false"); return;
            case VALUE_OBJECT: WriteObject(v->pObj, out); return;
            case VALUE_ARRAY:
            case VALUE_PTR:
            case VALUE_INT32:
            case VALUE_INT64: break;
            default: out.Put("null"); return;
        }
    }
    // Maps, lists and the rest as the encoder makes them, when the tree the
    // encoder would make fits what is left of the bound.
    const int64_t cost = EncodeValueCost(v, out.Limit() - out.Size());
    if (!Fits(out, cost)) return;
    out.Tree(v, cost);
    Fits(out, 0);
}

} // namespace

BUILTIN(JS_JSON_stringify) {
    RValue undefined = RValue_Undefined();
    s_encoding.clear();
    s_fault = EncodeFault::kNone;
    s_stringifying = true;
    std::string text;
    {
        // Maps and lists the value reaches are read under their lock.
        DS_AutoMutex lock;
        const RValue* value = argc >= 1 ? &args[0] : &undefined;
        TextOut first{text, kFirstTryBytes};
        WriteValue(value, first);
        if (s_fault == EncodeFault::kTooLong) {
            // A long text may be a few shared objects written many times:
            // counted first, building nothing, before it is built whole.
            s_fault = EncodeFault::kNone;
            s_encoding.clear();
            std::string().swap(text);
            LengthOut length;
            WriteValue(value, length);
            if (s_fault == EncodeFault::kNone) {
                s_encoding.clear();
                TextOut whole{text, kScriptAllocationBytes};
                WriteValue(value, whole);
            }
        }
    }
    s_stringifying = false;
    EncodeFault fault = s_fault;
    s_encoding.clear();
    s_fault = EncodeFault::kNone;
    if (fault != EncodeFault::kNone) {
        if (fault == EncodeFault::kCycle) {
            JSThrowTypeError("JSON.stringify - cyclic object value");
        } else if (fault == EncodeFault::kTooLong) {
            const std::string message = "JSON.stringify - the text would take more than " +
                                        std::to_string(kScriptAllocationBytes) + " bytes";
            JSThrowRangeError(message.c_str());
        } else {
            JSThrowRangeError("JSON.stringify - nesting too deep");
        }
        return;
    }
    FREE_RValue(&result);
    ZQSetStringBytes(&result, text.data(), text.size());
}

void json_parse_to_object(json_object* node, RValue& out) {
    ZQObjectBase* object = JS_NewPlainObject();
    if (object == nullptr) return;
    JS_ResultObject(out, object);
    json_object_iterator it = json_object_iter_begin(node);
    json_object_iterator end = json_object_iter_end(node);
    for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it)) {
        RValue value = RValue_Undefined();
        json_parse(json_object_iter_peek_value(&it), value);
        object->Add(json_object_iter_peek_name(&it), value,
                    RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
        FREE_RValue(&value);
    }
}

void json_parse(json_object* node, RValue& out) {
    switch (node != nullptr ? json_object_get_type(node) : json_type_null) {
        case json_type_boolean: JS_ResultReal(out, json_object_get_boolean(node) ? 1 : 0); return;
        case json_type_double: JS_ResultReal(out, json_object_get_double(node)); return;
        case json_type_int: JS_ResultReal(out, static_cast<double>(json_object_get_int64(node))); return;
        case json_type_string:
            FREE_RValue(&out);
            ZQSetStringBytes(&out, json_object_get_string(node), json_object_get_string_len(node));
            return;
        case json_type_object: json_parse_to_object(node, out); return;
        case json_type_array: ParseArray(node, out); return;
        default: FREE_RValue(&out); return;
    }
}

namespace {

// What the object runtime allocates for what parse makes, counted where it
// may take the most: a block from the memory manager is a pool cell of the
// next power of two up to 256 bytes, and past that (or when the pools are
// off) the size asked with a 16-byte header; a table that grows holds its
// old and its new array while it moves. The figures were read off the
// allocator for each kind of node in turn, and a test
// (tests/vm/objects/js_json_test.cpp) holds what parse allocates for texts
// of several shapes to what these costs count.
//
// A plain object: its 160-byte record, its entry in the table of objects (8
// bytes, grown by half, so 20 while it moves), and the variable map its
// first member makes (a 24-byte record and a first array of 8 entries of
// 16 bytes, 184 with their headers).
constexpr int64_t kObjectRecordBytes = 160;
constexpr int64_t kObjectEntryBytes = 20;
constexpr int64_t kVariableMapBytes = 24 + 16 + 128 + 16;
constexpr int64_t kParseObjectBytes = kObjectRecordBytes + kObjectEntryBytes + kVariableMapBytes;
// An Array object is six objects: the array, its "length" accessor and that
// accessor's two function records (264 bytes each, from the system heap:
// 272), the hidden prototype holding "constructor", and the element store.
// Five of them have a variable map, with six variables between them (16
// bytes each), and the store a slot array of at least one slot (16 bytes
// and a header).
constexpr int64_t kParseArrayBytes =
    4 * kObjectRecordBytes + 2 * 272 + 6 * kObjectEntryBytes + 5 * kVariableMapBytes + 6 * 16 + (16 + 16);
// A member: its 16-byte variable and its entry in the object's variable map
// (16 bytes; the map doubles past 0.6 full, so up to 16 * 3 / 0.6 = 80
// while it moves). A name met for the first time is registered for good:
// two copies of it (a header and the smallest cell, 24 bytes each, beside
// its bytes), its place in the name store (8 bytes; the store doubles, so
// up to 24 while it moves) and in the name lookup (as the map, 80). The
// copies' bytes count by the byte below.
constexpr int64_t kParseMemberBytes = 16 + 80 + 2 * 24 + 24 + 80;
// An element: its 16-byte slot in the store, made for the array's count at
// once, so without room to spare.
constexpr int64_t kParseElementBytes = 16;
// A string value: its 16-byte record from the system heap (a 32-byte
// chunk) and its text's block beside the bytes (a header, or the smallest
// cell). The reader counts the text once for the tree and once here; a cell
// rounds up to at most twice its bytes, so each counts once more.
constexpr int64_t kParseStringBytes = 32 + 24;
constexpr int64_t kParseStringByteBytes = 1;
// A new name's two copies, each up to twice its bytes, beside the one copy
// the reader counts for the caller.
constexpr int64_t kParseNameByteBytes = 3;

} // namespace

zqjson::json_tokener_cost JS_JSON_ParseCost() {
    return {.bound = kScriptAllocationBytes,
            .object = kParseObjectBytes,
            .array = kParseArrayBytes,
            .member = kParseMemberBytes,
            .element = kParseElementBytes,
            .string = kParseStringBytes,
            .string_byte = kParseStringByteBytes,
            .name_byte = kParseNameByteBytes};
}

BUILTIN(JS_JSON_parse) {
    RValue undefined = RValue_Undefined();
    RValue text = JS_UnsetValue();
    int status = F_JS_ToString(text, argc >= 1 ? args[0] : undefined);
    if (status != JS_CONVERT_DONE || text.Kind() != VALUE_STRING) {
        FREE_RValue(&text);
        if (status != JS_CONVERT_EXCEPTION)
            JSThrowTypeError("Could not convert JSON.parse argument to string before parsing");
        return;
    }
    const char* bytes = text.pRefString != nullptr ? text.pRefString->Get() : nullptr;
    if (bytes == nullptr) bytes = "";
    const int64_t length = static_cast<int64_t>(std::strlen(bytes));
    zqjson::json_tokener* reader = zqjson::json_tokener_new();
    reader->cost = JS_JSON_ParseCost();
    json_object* tree = zqjson::json_tokener_parse_ex(reader, bytes, length);
    const int64_t offset = reader->char_offset;
    const bool failed = reader->err != zqjson::json_tokener_success;
    const bool tooBig = reader->err == zqjson::json_tokener_error_size;
    zqjson::json_tokener_free(reader);
    FREE_RValue(&text);
    if (tooBig) {
        json_object_put(tree);
        const std::string message = "JSON.parse - the text's objects would take more than " +
                                    std::to_string(kScriptAllocationBytes) + " bytes";
        JSThrowRangeError(message.c_str());
        return;
    }
    if (offset < length) {
        json_object_put(tree);
        std::string message =
            "JSON.parse - unexpected non-whitespace character at pos " + std::to_string(offset) + " of input";
        JSThrowSyntaxError(message.c_str());
        return;
    }
    if (failed) {
        json_object_put(tree);
        JSThrowSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    FREE_RValue(&result);
    json_parse(tree, result);
    json_object_put(tree);
}

namespace {

const JS_MethodRow kJSONMethods[] = {
    {"parse", JS_JSON_parse, 0, JS_ATTR_METHOD},
    {"stringify", JS_JSON_stringify, 0, JS_ATTR_METHOD},
};

} // namespace

std::span<const JS_MethodRow> JS_JSONMethods() {
    return kJSONMethods;
}

void VM_InstallJsonHooks() {
    g_jsonObjectHooks.encodeObject = EncodeObject;
    g_jsonObjectHooks.objectCost = ObjectCost;
}
