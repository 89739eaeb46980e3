// Arbitrary bytes decoded as Base64 into blocks of every capacity up to
// beyond the text's need: nothing may be written past capacity - 1 bytes
// (plus the terminator when asked), the count must say what was written,
// and a larger capacity must give the same bytes. Then the decoded bytes
// encode and decode back to themselves.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/base64.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

constexpr char kGuard = '\x5A';

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t most = size * 3 / 4 + 2;

    std::vector<char> full(most + 1, kGuard);
    const size_t decoded = base64_decode(text.c_str(), most + 1, full.data(), true);
    Check(decoded <= most);
    Check(full[decoded] == '\0');

    for (unsigned long capacity : {0ul, 1ul, 2ul, 3ul, 4ul, static_cast<unsigned long>(decoded),
                                   static_cast<unsigned long>(decoded) + 1}) {
        std::vector<char> out(capacity + 8, kGuard);
        const bool terminate = (capacity & 1) != 0;
        const size_t n = base64_decode(text.c_str(), capacity, out.data(), terminate);
        Check(capacity == 0 ? n == 0 : n <= capacity - 1);
        Check(n == std::min<size_t>(decoded, capacity > 0 ? capacity - 1 : 0));
        Check(std::memcmp(out.data(), full.data(), n) == 0);
        const size_t end = n + (terminate && capacity > 0 ? 1 : 0);
        if (terminate && capacity > 0) Check(out[n] == '\0');
        for (size_t i = end; i < out.size(); ++i) Check(out[i] == kGuard);
    }

    std::string encoded(Base64_EncodedLength(decoded) + 1, kGuard);
    base64_encode(full.data(), static_cast<unsigned>(decoded), encoded.data());
    Check(encoded.back() == '\0');
    std::vector<char> again(decoded + 2, kGuard);
    Check(base64_decode(encoded.c_str(), decoded + 2, again.data(), false) == decoded);
    Check(std::memcmp(again.data(), full.data(), decoded) == 0);
    return 0;
}
