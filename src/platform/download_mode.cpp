// The development download mode's settings file and panel (see
// download_mode.h). The panel is drawn on the CPU with the built-in font and
// shown through the splash, which is the one picture the window can draw
// before the renderer opens.
#include "platform/download_mode.h"

#include <cstdlib>
#include <cstring>

#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/os/file_paths.h"
#include "core/os/ini_file.h"
#include "core/os/load_save.h"
#include "render/image_decode.h"
#include "sprites/font_builtin_data.h"

namespace {

// The panel's size in pixels; Canvas holds exactly this many RGBA pixels and every drawing call is
// clipped to it.
constexpr int kPanelWidth = 480, kPanelHeight = 120;
constexpr int kMargin = 16;
// Colours are 0xRRGGBB: Blend takes red from bits 16 to 23, so kBarFull gives red 0x40, green 0xA0
// and blue 0xE0.
constexpr uint32_t kBackground = 0x303030, kText = 0xFFFFFF, kBarEmpty = 0x505050, kBarFull = 0x40A0E0;

// An XDG_CONFIG_HOME that is unset or relative is ignored; with HOME also unset or empty the
// result is empty, which leaves the settings path empty.
std::string ConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] != '\0' ? std::string(home) + "/.config" : std::string();
}

struct Canvas {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(static_cast<size_t>(kPanelWidth) * kPanelHeight * 4);

    // Mixes colour over the pixel by alpha (0 to 255) and makes it opaque; points off the canvas
    // and alpha 0 or less are skipped. For alpha 128, red 255 over 0 gives (255*128 + 0*127)/255 =
    // 128.
    void Blend(int x, int y, uint32_t colour, int alpha) {
        if (x < 0 || y < 0 || x >= kPanelWidth || y >= kPanelHeight || alpha <= 0) return;
        uint8_t* p = &rgba[(static_cast<size_t>(y) * kPanelWidth + static_cast<size_t>(x)) * 4];
        const int channel[3] = {static_cast<int>(colour >> 16 & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                                static_cast<int>(colour & 0xFF)};
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>((channel[c] * alpha + p[c] * (255 - alpha)) / 255);
        p[3] = 255;
    }
    // Fills the half-open box [x0, x1) by [y0, y1) at full alpha; an empty or reversed box draws
    // nothing.
    void Fill(int x0, int y0, int x1, int y1, uint32_t colour) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Blend(x, y, colour, 255);
    }
};

// The built-in font's image, decoded once.
const PNGImage& FontImage() {
    // A function-local static, so the PNG is decoded on first use only.
    static const PNGImage image = DecodePNG(kBuiltinFontImage, kBuiltinFontImageLength, false);
    return image;
}

// Draws the text from (x, y) (the top of its line) up to `right`; what does
// not fit is cut with "...".
void DrawText(Canvas& canvas, const std::string& text, int x, int y, int right) {
    const PNGImage& font = FontImage();
    // Without decoded font pixels no text is drawn, though the background and bar still are.
    if (font.Pixels() == nullptr) return;
    auto glyphOf = [](unsigned char c) -> const BuiltinGlyph* {
        // Bytes outside the font's range are measured and drawn as '?'.
        if (c < kBuiltinFontFirst || c > kBuiltinFontLast) c = '?';
        return &kBuiltinFontGlyphs[c - kBuiltinFontFirst];
    };
    auto width = [&](const std::string& s) {
        int w = 0;
        for (unsigned char c : s) w += glyphOf(c)->shift;
        return w;
    };
    std::string shown = text;
    // Characters are dropped from the end until the rest plus "..." fits; if even "..." alone is
    // too wide, the loop empties the text and "..." is drawn anyway.
    if (x + width(shown) > right) {
        while (!shown.empty() && x + width(shown + "...") > right) shown.pop_back();
        shown += "...";
    }
    for (unsigned char c : shown) {
        const BuiltinGlyph* g = glyphOf(c);
        for (int gy = 0; gy < g->height; ++gy)
            for (int gx = 0; gx < g->width; ++gx) {
                const int sx = g->x + gx, sy = g->y + gy;
                // Glyph rectangles are clipped to the font image, so a glyph reaching past its
                // edge only loses those pixels.
                if (sx < 0 || sy < 0 || sx >= font.Width() || sy >= font.Height()) continue;
                const uint8_t* p = font.Pixels() + (static_cast<size_t>(sy) * font.Width() + sx) * 4;
                // The font pixel's alpha drives the blend, so glyph edges shade into the
                // background.
                canvas.Blend(x + g->offset + gx, y + gy, kText, p[3]);
            }
        x += g->shift;
    }
}

} // namespace

std::string Download_SettingsPath() {
    const std::string folder = ConfigFolder();
    // Empty when no config folder is known; Download_ReadSettings then writes nothing.
    return folder.empty() ? std::string() : folder + "/corvane/download.ini";
}

bool Download_ReadSettings(std::string* host, std::string* port) {
    const std::string path = Download_SettingsPath();
    IniFile ini;
    int length = 0;
    // A missing file leaves the IniFile empty, so both keys read as empty and the defaults are
    // written below.
    char* text = RegularFileExists(path.c_str()) ? LoadSave::_ReadFile(path.c_str(), &length) : nullptr;
    if (text != nullptr) ini.SetText(text);
    ZQ_Free(text);
    *host = ini.ReadString(kDownloadSection, kDownloadHostKey, "");
    *port = ini.ReadString(kDownloadSection, kDownloadPortKey, "");
    // Only when both values are present is the file left untouched.
    if (!host->empty() && !port->empty()) return true;
    if (host->empty()) ini.SetKey(kDownloadSection, kDownloadHostKey, kDownloadDefaultHost);
    if (port->empty()) ini.SetKey(kDownloadSection, kDownloadPortKey, kDownloadDefaultPort);
    if (!path.empty()) {
        // The folder may not exist yet, so it is made before the write.
        EnsureDirectoryIsCreated(path.c_str());
        char* written = ini.WriteIniFile();
        if (written != nullptr)
            LoadSave::_WriteFile(path.c_str(), written, static_cast<int>(std::strlen(written)));
        ZQ_Free(written);
    }
    // False even after the defaults are written, so the caller gets no usable values now and a
    // later call reads the stored ones.
    return false;
}

std::vector<uint8_t> Download_PanelImage(const std::string& label, const std::string& message,
                                         double progress) {
    Canvas canvas;
    canvas.Fill(0, 0, kPanelWidth, kPanelHeight, kBackground);
    DrawText(canvas, label, kMargin, kMargin, kPanelWidth - kMargin);
    DrawText(canvas, message, kMargin, kMargin + 32, kPanelWidth - kMargin);
    // A negative progress draws no bar; values above 1 are capped, so the filled part never passes
    // the right margin.
    if (progress >= 0.0) {
        const int top = kPanelHeight - kMargin - 12, right = kPanelWidth - kMargin;
        canvas.Fill(kMargin, top, right, top + 12, kBarEmpty);
        const double f = progress > 1.0 ? 1.0 : progress;
        // The filled width is the fraction of the bar's 448 pixels (464 minus 16): 0.5 fills 224.
        canvas.Fill(kMargin, top, kMargin + RealToInt32(f * (right - kMargin)), top + 12, kBarFull);
    }
    uint8_t* png = nullptr;
    size_t length = 0;
    // An encoding failure yields an empty vector, the "cannot be made" result.
    if (!PNG_EncodeRGBA(canvas.rgba.data(), kPanelWidth, kPanelHeight, &png, &length)) return {};
    std::vector<uint8_t> out(png, png + length);
    ZQ_Free(png);
    return out;
}
