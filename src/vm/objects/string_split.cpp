// String.prototype.split and String.prototype.replace: the two String
// methods that work on the UTF-8 bytes of a text rather than its UTF-16
// units. split cuts at every occurrence of the separator (an empty one
// cuts between bytes, so a character of several bytes becomes several
// one-byte texts); replace substitutes the first occurrence only, found
// with memchr or memmem, and writes its result once into a block sized for it (the
// pattern is expanded twice: to measure, then to write). A result longer
// than a text may be is a RangeError.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/values/js_convert.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "vm/calls.h"
#include "vm/exceptions.h"
#include "vm/objects/array_object.h"
#include "vm/objects/string_object.h"

namespace {

// split's limit: NaN, 0, infinities and a failed conversion give 0, any other
// value the low 32 bits of its integer part.
bool Limit(const RValue& argument, uint64_t* limit) {
    RValue number = RValue_Undefined();
    number.kind = VALUE_UNSET;
    const int status = F_JS_ToNumber(number, argument);
    const double d = number.Kind() == VALUE_REAL ? number.val : std::nan("");
    FREE_RValue(&number);
    if (status == JS_CONVERT_EXCEPTION || g_fDoExceptionUnwind) return false;
    *limit = status == JS_CONVERT_DONE && std::isfinite(d)
                 ? static_cast<uint32_t>(static_cast<int64_t>(std::fmod(std::trunc(d), 4294967296.0)))
                 : 0;
    return true;
}

bool Append(ZQObjectBase* array, std::string_view piece) {
    RValue text = RValue_Undefined();
    ZQSetStringBytes(&text, piece.data(), piece.size());
    ZQObjectBase* store = JS_Array_Store(array);
    const bool stored = store != nullptr && SetArrayEntry(store, JS_Array_Length(store), &text);
    FREE_RValue(&text);
    return stored;
}

// The longest result replace makes: what a string record can measure. A
// pattern that would expand past it ("$`" many times over a long text) is
// a RangeError rather than an allocation that cannot succeed.
constexpr size_t kMaxResultBytes = INT32_MAX;
// Texts shorter than this are searched byte by byte (FindFirst).
constexpr size_t kShortText = 256;

// Hands `put` the pieces of the replacement text with its "$" patterns
// expanded, in order; replace walks it twice, once to size the result and
// once to write it.
template <typename Put>
void Expand(std::string_view pattern, std::string_view matched, std::string_view before,
            std::string_view after, Put&& put) {
    size_t i = 0;
    while (i < pattern.size()) {
        const size_t dollar = pattern.find('$', i);
        if (dollar == std::string_view::npos || dollar + 1 == pattern.size()) {
            put(pattern.substr(i));
            return;
        }
        put(pattern.substr(i, dollar - i));
        switch (pattern[dollar + 1]) {
            case '$': put(std::string_view("$")); break;
            case '&': put(matched); break;
            case '\'': put(after); break;
            case '`': put(before); break;
            default: put(pattern.substr(dollar, 2)); break;
        }
        i = dollar + 2;
    }
}

// The result of replace, written once into a block sized for it and handed
// to the result value as its text. False (RangeError thrown) when it would
// be longer than a text may be or cannot be allocated.
class ResultBlock {
public:
    ~ResultBlock() { ZQ_Free(m_block); }
    bool Open(size_t size) {
        if (size > kMaxResultBytes || (m_block = static_cast<char*>(ZQ_Alloc(size + 1))) == nullptr) {
            JSThrowRangeError("NoMessage");
            return false;
        }
        m_end = m_block;
        return true;
    }
    void Put(std::string_view piece) {
        if (!piece.empty()) std::memcpy(m_end, piece.data(), piece.size());
        m_end += piece.size();
    }
    void Finish(RValue& result) {
        *m_end = '\0';
        RefString* record = RefString::Adopt(m_block, static_cast<size_t>(m_end - m_block));
        m_block = nullptr;
        FREE_RValue(&result);
        result.pRefString = record;
        result.flags = 0;
        result.kind = VALUE_STRING;
    }

private:
    char* m_block = nullptr;
    char* m_end = nullptr;
};

// The first byte position of `search` in `text` (an empty search is at 0).
// A short text is scanned for the first byte with memchr and compared there
// (memmem's set-up costs more than the whole scan); a long one goes to
// memmem, whose time stays linear whatever the texts.
size_t FindFirst(std::string_view text, std::string_view search) {
    if (search.empty()) return 0;
    if (search.size() > text.size()) return std::string_view::npos;
    const char* begin = text.data();
    if (text.size() >= kShortText) {
        const void* at = memmem(begin, text.size(), search.data(), search.size());
        return at != nullptr ? static_cast<size_t>(static_cast<const char*>(at) - begin)
                             : std::string_view::npos;
    }
    const char* last = begin + (text.size() - search.size()); // the last place a match can start
    for (const char* p = begin; p <= last;) {
        p = static_cast<const char*>(std::memchr(p, search[0], static_cast<size_t>(last - p) + 1));
        if (p == nullptr) break;
        if (std::memcmp(p + 1, search.data() + 1, search.size() - 1) == 0)
            return static_cast<size_t>(p - begin);
        ++p;
    }
    return std::string_view::npos;
}

// A text argument of replace: a string value read where it lies (the
// caller's value holds it through the call), anything else converted.
struct ArgumentText {
    JS_MethodText converted;
    const RValue* value = nullptr; // the string value the text is
    std::string_view text;

    bool Read(int argc, RValue* args, int i) {
        if (i < argc && args[i].Kind() == VALUE_STRING) {
            value = &args[i];
            const char* p = args[i].pRefString != nullptr ? args[i].pRefString->Get() : nullptr;
            text = p != nullptr ? std::string_view(p) : std::string_view();
            return true;
        }
        if (!JS_StringArgumentText(argc, args, i, &converted)) return false;
        value = &converted.value;
        text = std::string_view(converted.c_str(), converted.size());
        return true;
    }
};

} // namespace

BUILTIN(JS_String_prototype_split) {
    (void)other;
    JS_MethodText s;
    if (!JS_StringThisText(self, &s)) return;
    ZQObjectBase* array = JS_Array_New(0);
    if (array == nullptr) return;
    FREE_RValue(&result);
    result.pObj = array; // the result holds the array while conversions run
    result.flags = 0;
    result.kind = VALUE_OBJECT;
    uint64_t limit = uint64_t{1} << 32; // no limit
    if (argc >= 2 && !Limit(args[1], &limit)) return;
    JS_MethodText separator;
    if (argc >= 1 && !JS_StringArgumentText(argc, args, 0, &separator)) return;
    if (limit == 0) return;
    const std::string_view text(s.c_str(), s.size());
    if (argc < 1) {
        Append(array, text);
        return;
    }
    const std::string_view r(separator.c_str(), separator.size());
    if (text.empty()) {
        if (!r.empty()) Append(array, text);
        return;
    }
    uint64_t pieces = 0;
    size_t p = 0;
    for (;;) {
        // An empty separator matches between bytes: after the piece's first
        // byte and before the text's end.
        size_t q = std::string_view::npos;
        if (r.empty()) {
            if (p + 1 < text.size()) q = p + 1;
        } else {
            q = text.find(r, p);
        }
        if (q == std::string_view::npos) {
            Append(array, text.substr(p));
            return;
        }
        if (!Append(array, text.substr(p, q - p))) return;
        if (++pieces == limit) return;
        p = q + r.size();
        if (p == text.size()) {
            Append(array, std::string_view());
            return;
        }
    }
}

BUILTIN(JS_String_prototype_replace) {
    (void)other;
    JS_MethodText s;
    ArgumentText t;
    if (!JS_StringThisText(self, &s) || !t.Read(argc, args, 0)) return;
    const std::string_view text(s.c_str(), s.size());
    const std::string_view search = t.text;
    const size_t m = FindFirst(text, search);
    if (m == std::string_view::npos) {
        FREE_RValue(&result);
        COPY_RValue(&result, &s.value);
        return;
    }
    const std::string_view before = text.substr(0, m);
    const std::string_view after = text.substr(m + search.size());
    const RValue replacement = argc >= 2 ? args[1] : RValue_Undefined();
    ResultBlock out;
    switch (replacement.Kind()) {
        case VALUE_OBJECT:
            if (replacement.pObj != nullptr && JS_IsCallable_Object(replacement.pObj)) {
                RValue values[3];
                COPY_RValue(&values[0], t.value);
                values[1] = RValue_Real(static_cast<double>(m));
                COPY_RValue(&values[2], &s.value);
                // The function sees this as a String object, made now when
                // the method runs on a primitive text.
                ZQObjectBase* thisObject = JS_StringThisObject(self);
                if (thisObject == nullptr) {
                    for (RValue& v : values) FREE_RValue(&v);
                    if (!g_fDoExceptionUnwind) JSThrowTypeError("NoMessage");
                    return;
                }
                RValue called = RValue_Undefined();
                RValue function = replacement;
                Call_RValue(thisObject, &called, &function, 3, values);
                for (RValue& v : values) FREE_RValue(&v);
                JS_MethodText x;
                const bool converted = !g_fDoExceptionUnwind && JS_StringArgumentText(1, &called, 0, &x);
                FREE_RValue(&called);
                if (!converted) return;
                const std::string_view inserted(x.c_str(), x.size());
                if (!out.Open(before.size() + inserted.size() + after.size())) return;
                out.Put(before);
                out.Put(inserted);
                break;
            }
            [[fallthrough]];
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_BOOL:
        case VALUE_UNSET: {
            ArgumentText x;
            RValue value = replacement.Kind() == VALUE_UNSET ? RValue_Undefined() : replacement;
            if (!x.Read(1, &value, 0)) return;
            size_t size = before.size() + after.size();
            Expand(x.text, search, before, after, [&size](std::string_view piece) { size += piece.size(); });
            if (!out.Open(size)) return;
            out.Put(before);
            Expand(x.text, search, before, after, [&out](std::string_view piece) { out.Put(piece); });
            break;
        }
        default: ZQError("unhandled type for JS_IsCallable %d", static_cast<int>(replacement.Kind())); return;
    }
    out.Put(after);
    out.Finish(result);
}
