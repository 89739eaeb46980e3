// The text form of values (`STRING_RValue`), kind names and the value hash.
//
// Arrays and objects may hold themselves, directly or through others. The
// printer keeps the arrays and objects it is inside of on a path list; one met
// again while it is still open prints as its empty form, so the printer never
// recurses into a value on its own path, and a value that appears again
// elsewhere (a later sibling, a different branch) prints in full. The path
// lives per thread and spans re-entry through an object's toString.
//
// An array named from several places prints at each, so a few levels of
// sharing make a text exponential in their depth. No text passes the
// allocation bound of built-ins: before printing, a walk as the printer's
// counts the text's length from below (strings and punctuation exactly, a
// number as one byte, an object's text as none, as only its toString knows
// it) and stops at the bound; then the printer counts what it appends and
// stops at once when a piece would pass the bound. Either way the text is
// refused with string's error, empty, never cut short and handed on as
// whole; a block that cannot grow refuses it the same way.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/base/script_allocation.h"
#include "core/values/object_base.h"
#include "core/values/rvalue.h"
#include "core/values/value_text.h"

#include <algorithm>

#include "core/base/crc32.h"
#include "core/values/object_hooks.h"

namespace {

// Deeper nesting prints as the empty form, so the stack stays bounded.
constexpr int kMaxTextDepth = 256;

struct TextPathNode {
    const void* record;
    const TextPathNode* up;
};
thread_local const TextPathNode* t_textPath = nullptr;
thread_local int t_textDepth = 0;

bool IsOnTextPath(const void* record) {
    for (const TextPathNode* node = t_textPath; node != nullptr; node = node->up)
        if (node->record == record) return true;
    return false;
}

// Marks a record open for the printer's current path while in scope.
class TextPathScope {
public:
    explicit TextPathScope(const void* record) : m_node{record, t_textPath} {
        t_textPath = &m_node;
        ++t_textDepth;
    }
    ~TextPathScope() {
        t_textPath = m_node.up;
        --t_textDepth;
    }
    TextPathScope(const TextPathScope&) = delete;
    TextPathScope& operator=(const TextPathScope&) = delete;

private:
    TextPathNode m_node;
};

bool CanEnter(const void* record) {
    return t_textDepth < kMaxTextDepth && !IsOnTextPath(record);
}

void PrintText(char** cursor, char** buffer, int* capacity, const RValue* v);

// Set when a piece would pass the bound or the block cannot grow: nothing
// more is appended, and the printing that began it refuses its text.
thread_local bool t_textRefused = false;

// Appends `length` bytes at the cursor. The block grows to the larger of
// twice its capacity and what is needed plus one, up to the bound.
void Append(char** cursor, char** buffer, int* capacity, const char* text, size_t length) {
    if (t_textRefused) return;
    size_t used = *buffer != nullptr ? static_cast<size_t>(*cursor - *buffer) : 0;
    size_t need = used + length + 1;
    if (need > static_cast<size_t>(kScriptAllocationBytes)) {
        t_textRefused = true;
        return;
    }
    if (*buffer == nullptr || static_cast<size_t>(*capacity) < need) {
        size_t grown = static_cast<size_t>(*capacity) * 2;
        if (grown < need + 1) grown = need + 1;
        if (grown > static_cast<size_t>(kScriptAllocationBytes))
            grown = static_cast<size_t>(kScriptAllocationBytes);
        auto* block = static_cast<char*>(ZQ_ReAlloc(*buffer, grown));
        if (block == nullptr) {
            t_textRefused = true;
            return;
        }
        *buffer = block;
        *capacity = static_cast<int>(grown);
        *cursor = block + used;
    }
    std::memcpy(*cursor, text, length);
    *cursor += length;
    **cursor = '\0';
}

void Append(char** cursor, char** buffer, int* capacity, const char* text) {
    Append(cursor, buffer, capacity, text, std::strlen(text));
}

// A real prints as an integer when it is one, else with two decimals. NaN
// prints as "nan" (its truncation is no integer it equals); infinities and
// values beyond 64 bits take the decimal form ("inf", "-inf", "1e20" in full).
int FormatReal(char* out, size_t size, double d) {
    if (std::isnan(d)) return std::snprintf(out, size, "nan");
    int64_t whole = RealToInt64(d);
    if (static_cast<double>(whole) == d) return std::snprintf(out, size, "%" PRId64, whole);
    return std::snprintf(out, size, "%.2f", d);
}

void AppendArray(char** cursor, char** buffer, int* capacity, const RValue* v) {
    Append(cursor, buffer, capacity, "{ ");
    const RefDynamicArrayOfRValue* record = v->pRefArray;
    if (record != nullptr && CanEnter(record)) {
        TextPathScope open(record);
        for (int32_t r = 0; r < record->m_length && !t_textRefused; ++r) {
            const DynamicArrayOfRValue& row = record->m_Array[r];
            Append(cursor, buffer, capacity, "{ ");
            for (int32_t c = 0; c < row.length && !t_textRefused; ++c) {
                if (c != 0) Append(cursor, buffer, capacity, ",");
                PrintText(cursor, buffer, capacity, &row.arr[c]);
            }
            Append(cursor, buffer, capacity, " }, ");
        }
    }
    Append(cursor, buffer, capacity, " }");
}

void AppendObject(char** cursor, char** buffer, int* capacity, const RValue* v) {
    ZQObjectBase* object = v->pObj;
    if (object == nullptr) {
        Append(cursor, buffer, capacity, "null");
        return;
    }
    if (g_ObjectHooks.toString == nullptr || !CanEnter(object)) return;
    TextPathScope open(object);
    RValue result = RValue_Undefined();
    g_ObjectHooks.toString(object, &result);
    if (result.Kind() == VALUE_STRING && result.pRefString != nullptr && result.pRefString->Get() != nullptr)
        Append(cursor, buffer, capacity, result.pRefString->Get());
    FREE_RValue(&result);
}

// The printer's text measured from below (see the banner), stopping once
// past the bound: the walk AppendArray makes, cut where it cuts. A record
// met again elsewhere (shared, not on the path) takes the length its first
// walk found, so shared levels cost one walk each rather than one per
// place. Only a walk that met no cut is kept: a record that reaches itself
// (through arrays, all of which the walk follows) meets a cut, so a kept
// record reaches nothing that can be open above it wherever it is met
// again; and it is reused only where its nesting fits the depth bound.
struct TextMeasure {
    struct Known {
        int64_t length; // of the text between its "{ " and " }"
        int height;     // the deepest level its walk entered, below its own
    };
    int64_t length = 0;
    bool cut = false; // the walk met a record open on the path, or the depth bound
    int deepest = 0;  // the deepest level the walk entered
    std::unordered_map<const void*, Known> known;
};

void MeasureText(const RValue* v, TextMeasure& m);

void MeasureArray(const RefDynamicArrayOfRValue* record, TextMeasure& m) {
    m.length += 4; // "{ " and " }"
    if (record == nullptr) return;
    if (!CanEnter(record)) {
        m.cut = true;
        return;
    }
    const int depth = t_textDepth + 1;
    auto found = m.known.find(record);
    if (found != m.known.end() && depth + found->second.height <= kMaxTextDepth) {
        m.length += found->second.length;
        m.deepest = std::max(m.deepest, depth + found->second.height);
        return;
    }
    const bool outerCut = m.cut;
    const int outerDeepest = m.deepest;
    m.cut = false;
    m.deepest = depth;
    const int64_t start = m.length;
    {
        TextPathScope open(record);
        for (int32_t r = 0; r < record->m_length && m.length <= kScriptAllocationBytes; ++r) {
            const DynamicArrayOfRValue& row = record->m_Array[r];
            m.length += 6 + (row.length > 1 ? row.length - 1 : 0); // "{ ", " }, " and the commas
            for (int32_t c = 0; c < row.length && m.length <= kScriptAllocationBytes; ++c)
                MeasureText(&row.arr[c], m);
        }
    }
    if (!m.cut && m.length <= kScriptAllocationBytes) m.known[record] = {m.length - start, m.deepest - depth};
    m.cut = m.cut || outerCut;
    m.deepest = std::max(m.deepest, outerDeepest);
}

void MeasureText(const RValue* v, TextMeasure& m) {
    switch (v->Kind()) {
        case VALUE_STRING:
            if (v->pRefString != nullptr && v->pRefString->Get() != nullptr)
                m.length += static_cast<int64_t>(std::strlen(v->pRefString->Get()));
            return;
        case VALUE_ARRAY: MeasureArray(v->pRefArray, m); return;
        case VALUE_REAL:
        case VALUE_PTR:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: m.length += 1; return;
        default: return; // objects, and the kinds that print nothing
    }
}

} // namespace

void STRING_RValue(char** cursor, char** buffer, int* capacity, const RValue* v) {
    // A printing inside another (an object's toString) keeps its own count:
    // its text is one piece of the outer one.
    const bool outerRefused = t_textRefused;
    t_textRefused = false;
    int64_t measured = 0;
    if (v->Kind() == VALUE_ARRAY) {
        TextMeasure m;
        MeasureText(v, m);
        measured = m.length;
    }
    const size_t start = *buffer != nullptr ? static_cast<size_t>(*cursor - *buffer) : 0;
    if (measured <= kScriptAllocationBytes) PrintText(cursor, buffer, capacity, v);
    if (measured > kScriptAllocationBytes || t_textRefused) {
        if (*buffer != nullptr) {
            *cursor = *buffer + start;
            **cursor = '\0';
        }
        char message[256];
        std::snprintf(message, sizeof message,
                      "string : the text would take more than %lld bytes (an array named from several places "
                      "is written at each)",
                      static_cast<long long>(kScriptAllocationBytes));
        Error_Show_Action(message, false);
    }
    t_textRefused = outerRefused;
}

namespace {

void PrintText(char** cursor, char** buffer, int* capacity, const RValue* v) {
    // Room for the longest real: 309 digits before the point of the largest
    // double, its sign, the point and two decimals.
    char number[328];
    switch (v->Kind()) {
        case VALUE_REAL: {
            int n = FormatReal(number, sizeof number, v->val);
            if (n < 0) n = 0;
            Append(cursor, buffer, capacity, number, std::min(static_cast<size_t>(n), std::strlen(number)));
            break;
        }
        case VALUE_STRING:
            if (v->pRefString != nullptr && v->pRefString->Get() != nullptr)
                Append(cursor, buffer, capacity, v->pRefString->Get());
            break;
        case VALUE_ARRAY: AppendArray(cursor, buffer, capacity, v); break;
        case VALUE_PTR:
            std::snprintf(number, sizeof number, "%p", v->ptr);
            Append(cursor, buffer, capacity, number);
            break;
        case VALUE_UNDEFINED: Append(cursor, buffer, capacity, "undefined"); break;
        case VALUE_OBJECT: AppendObject(cursor, buffer, capacity, v); break;
        case VALUE_INT32:
            std::snprintf(number, sizeof number, "%d", v->v32);
            Append(cursor, buffer, capacity, number);
            break;
        case VALUE_INT64:
            std::snprintf(number, sizeof number, "%" PRId64, v->v64);
            Append(cursor, buffer, capacity, number);
            break;
        case VALUE_BOOL: Append(cursor, buffer, capacity, v->val == 0.0 ? "0" : "1"); break;
        case VALUE_UNSET: ZQError("STRING argument is unset"); break;
        default: break;
    }
}

} // namespace

char* Value_ToText(const RValue* v) {
    int capacity = 16;
    auto* buffer = static_cast<char*>(ZQ_Alloc(static_cast<size_t>(capacity)));
    if (buffer == nullptr) return nullptr;
    char* cursor = buffer;
    STRING_RValue(&cursor, &buffer, &capacity, v);
    return buffer;
}

const char* KindName(uint32_t kind) {
    switch (kind & MASK_KIND_RVALUE) {
        case VALUE_REAL: return "number";
        case VALUE_STRING: return "string";
        case VALUE_ARRAY: return "array";
        case VALUE_PTR: return "ptr";
        case VALUE_VEC3: return "vec3";
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_OBJECT: return "object";
        case VALUE_INT32: return "int32";
        case VALUE_VEC4: return "vec4";
        case VALUE_VEC44: return "vec44";
        case VALUE_INT64: return "int64";
        case VALUE_ACCESSOR: return "accessor";
        case VALUE_NULL: return "null";
        case VALUE_BOOL: return "bool";
        case VALUE_ITERATOR: return "iterator";
        default: return "unknown";
    }
}

const char* KindName(const RValue* v) {
    if (v->Kind() == VALUE_OBJECT && v->pObj != nullptr && v->pObj->m_kind == OBJECT_KIND_SCRIPTREF)
        return "method";
    return KindName(v->kind);
}

int32_t HASH_RValue(const RValue* v) {
    switch (v->Kind()) {
        case VALUE_REAL: return RealToInt32(v->val);
        case VALUE_STRING: {
            if (v->pRefString == nullptr || v->pRefString->Get() == nullptr) return 0;
            const char* text = v->pRefString->Get();
            return static_cast<int32_t>(CalcCRC_string(text));
        }
        case VALUE_INT32:
        case VALUE_INT64: return static_cast<int32_t>(static_cast<uint32_t>(v->v64));
        case VALUE_ARRAY: {
            // The record lives as long as the array, so its address is a
            // stable identity; mix the high bits into the low ones.
            auto address = reinterpret_cast<uintptr_t>(v->pRefArray);
            return static_cast<int32_t>(static_cast<uint32_t>((address >> 4) ^ (address >> 32)));
        }
        case VALUE_UNDEFINED: return 0;
        case VALUE_UNSET: ZQError("HASH argument is unset"); [[fallthrough]];
        default: return static_cast<int32_t>(static_cast<uint32_t>(v->v64));
    }
}
