// String.prototype.split and String.prototype.replace: the two String
// methods that work on the UTF-8 bytes of a text rather than its UTF-16
// units. split cuts at every occurrence of the separator (an empty one
// cuts between bytes, so a character of several bytes becomes several
// one-byte texts); replace substitutes the first occurrence only. The
// replacement text grows as it is built, whatever its length.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/values/js_convert.h"
#include "core/values/object_base.h"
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

// The replacement's result, built in place when it is short (the usual)
// and in a string that grows as needed otherwise.
class ResultText {
public:
    __attribute__((always_inline)) void Append(std::string_view piece) {
        if (!m_grown && m_size + piece.size() <= sizeof m_near) {
            std::memcpy(m_near + m_size, piece.data(), piece.size());
            m_size += piece.size();
            return;
        }
        Grow(piece);
    }
    const char* data() const { return m_grown ? m_far.data() : m_near; }
    size_t size() const { return m_grown ? m_far.size() : m_size; }

private:
    __attribute__((noinline)) void Grow(std::string_view piece) {
        if (!m_grown) {
            m_far.assign(m_near, m_size);
            m_grown = true;
        }
        m_far.append(piece);
    }

    char m_near[256];
    size_t m_size = 0;
    bool m_grown = false;
    std::string m_far;
};

// The replacement text with its "$" patterns expanded.
void Expand(ResultText& out, std::string_view pattern, std::string_view matched, std::string_view before,
            std::string_view after) {
    size_t i = 0;
    while (i < pattern.size()) {
        const size_t dollar = pattern.find('$', i);
        if (dollar == std::string_view::npos || dollar + 1 == pattern.size()) {
            out.Append(pattern.substr(i));
            return;
        }
        out.Append(pattern.substr(i, dollar - i));
        switch (pattern[dollar + 1]) {
            case '$': out.Append("$"); break;
            case '&': out.Append(matched); break;
            case '\'': out.Append(after); break;
            case '`': out.Append(before); break;
            default: out.Append(pattern.substr(dollar, 2)); break;
        }
        i = dollar + 2;
    }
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
    const size_t m = text.find(search);
    if (m == std::string_view::npos) {
        FREE_RValue(&result);
        COPY_RValue(&result, &s.value);
        return;
    }
    const std::string_view before = text.substr(0, m);
    const std::string_view after = text.substr(m + search.size());
    const RValue replacement = argc >= 2 ? args[1] : RValue_Undefined();
    ResultText out;
    out.Append(before);
    switch (replacement.Kind()) {
        case VALUE_OBJECT:
            if (replacement.pObj != nullptr && JS_IsCallable_Object(replacement.pObj)) {
                RValue values[3];
                COPY_RValue(&values[0], t.value);
                values[1] = RValue_Real(static_cast<double>(m));
                COPY_RValue(&values[2], &s.value);
                RValue called = RValue_Undefined();
                RValue function = replacement;
                Call_RValue(reinterpret_cast<ZQObjectBase*>(self), &called, &function, 3, values);
                for (RValue& v : values) FREE_RValue(&v);
                JS_MethodText x;
                const bool converted = !g_fDoExceptionUnwind && JS_StringArgumentText(1, &called, 0, &x);
                FREE_RValue(&called);
                if (!converted) return;
                out.Append(std::string_view(x.c_str(), x.size()));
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
            Expand(out, x.text, search, before, after);
            break;
        }
        default: ZQError("unhandled type for JS_IsCallable %d", static_cast<int>(replacement.Kind())); return;
    }
    out.Append(after);
    JS_StringSetResult(result, out.data(), out.size());
}
