// Builds the built-in resource disk, the block of files the runtime needs
// before or without any game data (render/rom_disk.h), from the pictures in
// one folder, and writes it as a C++ array:
//   corvane-romdisk tools/romdisk/pictures src/render/rom_disk_data.cpp
// The pictures are made by corvane-particle-shapes (particle_shape_00.png to
// particle_shape_13.png) and corvane-fontgen --overlay (overlay_font.png);
// splash.png is drawn by hand, small: the disk holds it at 1920 × 1080. The output is committed; run the tool
// again after changing a picture.
//
// The block: s32 count, then (s32 size, s32 offset) per file, all little-
// endian; the first file at offset 256, each file at a multiple of 128.
// Files: 0 a blank raw 64 × 64 picture, 1 to 14 the particle shapes as raw
// pictures, 15 the overlay font as a raw picture, 16 the first particle
// shape as PNG, 17 the splash as a 1920 × 1080 PNG. A raw picture is "RAW ", s32 width,
// s32 height, s32 0, then the RGBA pixels row by row.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "render/image_decode.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kFirstFile = 256;
constexpr size_t kFileAlignment = 128;

void PutS32(Bytes& out, size_t at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

bool ReadFile(const std::string& path, Bytes* bytes) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    uint8_t chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        bytes->insert(bytes->end(), chunk, chunk + got);
    std::fclose(in);
    return true;
}

Bytes Raw(int width, int height, const uint8_t* pixels) {
    Bytes raw(16 + static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    raw[0] = 'R';
    raw[1] = 'A';
    raw[2] = 'W';
    raw[3] = ' ';
    PutS32(raw, 4, width);
    PutS32(raw, 8, height);
    PutS32(raw, 12, 0);
    if (pixels != nullptr) std::copy(pixels, pixels + (raw.size() - 16), raw.begin() + 16);
    return raw;
}

// The PNG's pixels as a raw picture of the expected size; empty on failure.
Bytes RawFromPng(const Bytes& png, int width, int height, const std::string& name) {
    const PNGImage image = DecodePNG(png.data(), png.size(), false);
    if (image.Pixels() == nullptr || image.Width() != width || image.Height() != height) {
        std::fprintf(stderr, "%s: not a %d x %d PNG\n", name.c_str(), width, height);
        return {};
    }
    return Raw(width, height, image.Pixels());
}

// The splash picture drawn at 1920 × 1080 (each pixel the nearest of the
// source picture's), as PNG.
Bytes SplashPng(const Bytes& png) {
    constexpr int kWidth = 1920, kHeight = 1080;
    const PNGImage image = DecodePNG(png.data(), png.size(), false);
    if (image.Pixels() == nullptr) {
        std::fprintf(stderr, "splash.png: not a PNG\n");
        return {};
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* row =
            image.Pixels() + static_cast<size_t>(y * image.Height() / kHeight) * image.Stride();
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* from = row + static_cast<size_t>(x * image.Width() / kWidth) * 4;
            std::copy(from, from + 4, &pixels[(static_cast<size_t>(y) * kWidth + x) * 4]);
        }
    }
    uint8_t* encoded = nullptr;
    size_t length = 0;
    if (!PNG_EncodeRGBA(pixels.data(), kWidth, kHeight, &encoded, &length)) return {};
    Bytes out(encoded, encoded + length);
    MemoryManager::Free(encoded);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURES_FOLDER OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<Bytes> files;
    files.push_back(Raw(64, 64, nullptr));
    Bytes firstShape;
    for (int i = 0; i < 14; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "particle_shape_%02d.png", i);
        Bytes png;
        if (!ReadFile(folder + "/" + name, &png)) return 1;
        files.push_back(RawFromPng(png, 64, 64, name));
        if (files.back().empty()) return 1;
        if (i == 0) firstShape = png;
    }
    Bytes font;
    if (!ReadFile(folder + "/overlay_font.png", &font)) return 1;
    files.push_back(RawFromPng(font, 256, 128, "overlay_font.png"));
    if (files.back().empty()) return 1;
    files.push_back(firstShape);
    Bytes splash;
    if (!ReadFile(folder + "/splash.png", &splash)) return 1;
    files.push_back(SplashPng(splash));
    if (files.back().empty()) return 1;

    Bytes block(kFirstFile, 0);
    PutS32(block, 0, static_cast<int32_t>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
        block.resize((block.size() + kFileAlignment - 1) / kFileAlignment * kFileAlignment, 0);
        PutS32(block, 4 + 8 * i, static_cast<int32_t>(files[i].size()));
        PutS32(block, 8 + 8 * i, static_cast<int32_t>(block.size()));
        block.insert(block.end(), files[i].begin(), files[i].end());
    }

    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(
        out,
        "// Generated by tools/romdisk from tools/romdisk/pictures; do not edit.\n// clang-format off\n");
    std::fprintf(out, "#include \"render/rom_disk.h\"\n\n");
    std::fprintf(out, "alignas(16) const uint8_t g_RomDisk[%zu] = {", block.size());
    for (size_t i = 0; i < block.size(); ++i)
        std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n    " : "", block[i]);
    std::fprintf(out, "\n};\n\nconst size_t g_RomDiskLength = %zu;\n", block.size());
    return std::fclose(out) == 0 ? 0 : 1;
}
