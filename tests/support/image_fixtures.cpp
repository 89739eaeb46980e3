// Writers of the test images (see image_fixtures.h).
#include "image_fixtures.h"

#include <cstdio>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

namespace {

// libpng's write callback. The io pointer is the vector given to png_set_write_fn, so every write
// is appended in order.
void PngAppend(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Nothing to flush: the bytes already sit in the vector.
void PngNoFlush(png_structp) {}

// giflib's output function. UserData is the vector passed to EGifOpen, and returning length
// reports the whole write as done.
int GifAppend(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// giflib needs a colour map whose size is a power of two, so the count of triples is rounded up
// from a minimum of 2: 3 colours give 4 entries, 5 give 8. Trailing bytes short of a triple are
// ignored. Empty input gives nullptr, meaning no map.
ColorMapObject* MakeMap(const std::vector<uint8_t>& rgb) {
    if (rgb.empty()) return nullptr;
    int count = static_cast<int>(rgb.size() / 3);
    int size = 2;
    while (size < count) size *= 2;
    ColorMapObject* map = GifMakeMapObject(size, nullptr);
    for (int i = 0; i < count; ++i) map->Colors[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    return map;
}

} // namespace

std::vector<uint8_t> WithChunkAfterHeader(std::vector<uint8_t> png, const char* type,
                                          uint32_t declaredLength) {
    const uint32_t n = declaredLength;
    // Writes the length field big-endian as PNG stores it: 256 gives the bytes 0, 0, 1, 0. The
    // chunk totals 16 bytes: length, type, four data bytes and four CRC bytes.
    std::vector<uint8_t> chunk = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                                  static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), {'a', 'b', 'c', 'd', 0, 0, 0, 0});
    const size_t afterHeader = 8 + 25; // the signature, then IHDR's 13 bytes with its length, type and CRC
    // A vector shorter than the signature plus IHDR comes back unchanged.
    if (png.size() >= afterHeader) png.insert(png.begin() + afterHeader, chunk.begin(), chunk.end());
    return png;
}

// Tests make only well-formed images, so libpng's default error handling
// (which prints and aborts) is acceptable here.
std::vector<uint8_t> MakePng(const PngSpec& spec) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp to this point, where they become a runtime_error for the
    // test.
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png writer failed");
    png_set_write_fn(png, &out, PngAppend, PngNoFlush);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Builds palette entries from whole triples only; a trailing one or two bytes are dropped.
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!spec.trns.empty())
        png_set_tRNS(png, info, spec.trns.data(), static_cast<int>(spec.trns.size()), nullptr);
    png_write_info(png, info);
    // The row stride comes from the buffer's size: a 4x2 RGBA 8-bit image with 32 raw bytes gives
    // 16 bytes a row.
    size_t rowBytes = spec.raw.size() / spec.height;
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.raw.data() + y * rowBytes));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Compresses into memory. libjpeg allocates the buffer, which is copied into the vector and then
// freed with free. Each row is read at next_scanline * width * components.
std::vector<uint8_t> MakeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // The TRUE argument forces baseline quantisation tables.
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

std::vector<uint8_t> MakeGif(const GifSpec& spec) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifAppend, &error);
    // Selects GIF89a, the version that carries the graphics control extension.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeMap(spec.globalMap);
    ColorMapObject* local = MakeMap(spec.localMap);
    // With no global map, the screen descriptor declares a colour resolution of 1 bit.
    int bits = global != nullptr ? global->BitsPerPixel : 1;
    EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, bits, 0, global);
    if (spec.gceFlags >= 0) {
        // The extension's four bytes are the packed flags, a two-byte delay left at zero, and the
        // transparent index.
        GifByteType gce[4] = {static_cast<GifByteType>(spec.gceFlags), 0, 0,
                              static_cast<GifByteType>(spec.transparentIndex)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    EGifPutImageDesc(gif, spec.left, spec.top, spec.width, spec.height, spec.interlaced, local);
    // giflib writes the lines in the order given; an interlaced file stores
    // them pass by pass, so hand them over in that order.
    std::vector<int> order;
    if (spec.interlaced) {
        // Four interlace passes: rows 0, 8, 16…, then 4, 12…, then 2, 6, 10…, then every odd row.
        // A height of 5 gives the order 0, 4, 2, 1, 3.
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int y = start[p]; y < spec.height; y += step[p]) order.push_back(y);
    } else {
        for (int y = 0; y < spec.height; ++y) order.push_back(y);
    }
    for (int y : order)
        EGifPutLine(gif, const_cast<GifPixelType*>(spec.indices.data() + y * spec.width), spec.width);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return out;
}
