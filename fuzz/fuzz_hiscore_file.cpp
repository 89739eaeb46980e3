// Reading "hiscore.dat" from arbitrary bytes: never crashes or reads out of
// bounds; every place ends with a name no longer than the file allows, and
// each entry's text form decodes to its score and its (bounded) name. The
// input read as an entry's text is decoded too: refused or accepted, never
// out of bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/memory_manager.h"
#include "io/high_scores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    INITIALIZE_Score();
    HighScore_ReadBytes(input.data(), static_cast<int>(input.size()));
    for (int place = 1; place <= 10; ++place) {
        const char* name = HighScore::GetName(place);
        const int score = HighScore::GetScore(place);
        if (name != nullptr && std::strlen(name) > 256) std::abort();
        const char* text = nullptr;
        EncodeScore(text, name != nullptr ? name : "", score);
        const char* decoded = nullptr;
        int back = 0;
        if (text == nullptr || !DecodeScore(text, decoded, back) || back != score) std::abort();
        const size_t length = std::strlen(decoded);
        if (length > 240 || std::strncmp(decoded, name != nullptr ? name : "", length) != 0) std::abort();
        ZQ_Free(const_cast<char*>(decoded));
        ZQ_Free(const_cast<char*>(text));
    }
    const char* name = nullptr;
    int score = 0;
    if (DecodeScore(input.c_str(), name, score)) ZQ_Free(const_cast<char*>(name));
    HighScore_Reset();
    return 0;
}
