// Frames read back from the headless context, compared with committed PNGs
// in tests/sprites/golden/ within a per-channel tolerance (llvmpipe may round
// a blend or a texel differently by a step or two).
//
// To regenerate the goldens on purpose, run tools/update_golden.sh (the test
// programs with ZQ_UPDATE_GOLDEN=1): each comparison then writes its frame
// over the committed PNG and fails, naming the file, so that a run with the
// variable left set never passes as a check. Look at the pictures before
// committing, and run the tests again without the variable.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "render/gl_api.h"
#include "render/image_decode.h"

// The current framebuffer's width × height pixels as 0xAABBGGRR, rows from
// the top.
inline std::vector<uint32_t> ReadFrame(int width, int height) {
    std::vector<uint32_t> bottomUp(static_cast<size_t>(width) * height);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint32_t> frame(bottomUp.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomUp.begin() + static_cast<ptrdiff_t>(height - 1 - y) * width, width,
                    frame.begin() + static_cast<ptrdiff_t>(y) * width);
    return frame;
}

// The frame against the PNG at `path`; in update mode, written there instead.
inline ::testing::AssertionResult MatchesGoldenAt(const std::vector<uint32_t>& frame, int width, int height,
                                                  const std::filesystem::path& path, int tolerance = 2) {
    const std::string name = path.filename().string();
    const char* regenerate = std::getenv("ZQ_UPDATE_GOLDEN");
    if (regenerate != nullptr && std::string(regenerate) == "1") {
        uint8_t* png = nullptr;
        size_t length = 0;
        if (!PNG_EncodeRGBA(frame.data(), width, height, &png, &length))
            return ::testing::AssertionFailure() << "could not encode " << name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png), static_cast<long>(length));
        ZQ_Free(png);
        return ::testing::AssertionFailure()
               << "regenerated " << path << " (ZQ_UPDATE_GOLDEN=1): look at it, then run again without";
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        return ::testing::AssertionFailure()
               << "no golden " << path << " (make it with tools/update_golden.sh)";
    const PNGImage golden = DecodePNG(bytes.data(), bytes.size(), false);
    const uint8_t* pixels = golden.Pixels();
    if (pixels == nullptr || golden.Width() != width || golden.Height() != height) {
        return ::testing::AssertionFailure() << path << " is not a " << width << " × " << height << " PNG";
    }
    int worst = 0, worstAt = -1;
    for (size_t i = 0; i < frame.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            const int d = std::abs(static_cast<int>(frame[i] >> (8 * c) & 0xFF) - pixels[i * 4 + c]);
            if (d > worst) worst = d, worstAt = static_cast<int>(i);
        }
    if (worst <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << name << " differs by " << worst << " at (" << worstAt % width << ", " << worstAt / width << ")";
}

// The frame against tests/sprites/golden/<name>.
inline ::testing::AssertionResult MatchesGolden(const std::vector<uint32_t>& frame, int width, int height,
                                                const std::string& name, int tolerance = 2) {
    return MatchesGoldenAt(frame, width, height,
                           std::filesystem::path(__FILE__).parent_path() / "golden" / name, tolerance);
}
