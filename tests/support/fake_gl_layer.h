// The one fake of the renderer's GLLayer seam, for tests and benchmarks. It
// installs itself as the device layer for its life and puts the previous one
// back when it goes. What it keeps is chosen by its mode: a text line per
// call (what reached the device, in order), the non-empty batches with their
// vertices and texture, or nothing at all (a figure measured over it is then
// the CPU side alone). Textures and frame buffers are names only: 0 for every
// one made, as GL gives without a context, unless a test sets `nextName`;
// while recording, each such call is a line of `objectCalls`, apart from
// `calls` so that the draws a test expects stay as they were.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/vertex_batch.h"

struct Texture;

// The vertex of the sprite batch: position, colour and texture coordinates.
struct V24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// One batch the device was asked to draw.
struct FakeBatch {
    int kind = 0;       // primitive kind (ePrimType)
    int format = 0;     // vertex format
    int vertexSize = 0; // bytes per vertex
    Texture* texture = nullptr;
    int count = 0;
    std::vector<uint8_t> bytes; // empty unless the layer keeps vertices

    template <typename V>
    std::vector<V> As() const {
        std::vector<V> out;
        if (vertexSize <= 0) return out;
        const size_t step = static_cast<size_t>(vertexSize);
        for (size_t at = 0; at + sizeof(V) <= bytes.size() && at + step <= bytes.size(); at += step) {
            V v;
            std::memcpy(&v, bytes.data() + at, sizeof v);
            out.push_back(v);
        }
        return out;
    }
};

// What the fake keeps.
struct FakeGLMode {
    bool record;      // a text line per call in `calls`
    bool keepBatches; // the non-empty batches in `batches`
    bool setSizes;    // the frame buffer, window and drawable take the size given
    bool openWindow;  // graphics count as initialised while it lives
};

class FakeGLLayer final : public GLLayer {
public:
    // Every call recorded and every batch kept, the window open at the size.
    static constexpr FakeGLMode kRecording{true, true, true, true};
    // The batches kept, the window open, the sizes left as they are.
    static constexpr FakeGLMode kCapture{false, true, false, true};
    // Nothing kept but the batch count, the window open.
    static constexpr FakeGLMode kNull{false, false, false, true};
    // Nothing kept, the window state left alone: only the layer is swapped.
    static constexpr FakeGLMode kLayerOnly{false, false, false, false};

    explicit FakeGLLayer(int fboWidth = 640, int fboHeight = 360)
        : FakeGLLayer(kRecording, fboWidth, fboHeight) {}
    explicit FakeGLLayer(FakeGLMode mode, int fboWidth = 640, int fboHeight = 360)
        : m_mode(mode), m_previous(g_renderContext.layer), m_wasInitialised(g_GraphicsInitialised) {
        g_renderContext.layer = this;
        if (mode.openWindow) g_GraphicsInitialised = true;
        if (!mode.setSizes) return;
        g_CurrFBOWidth = fboWidth;
        g_CurrFBOHeight = fboHeight;
        g_WindowHeight = fboHeight;
        g_DeviceWidth = fboWidth; // the window's drawable
        g_DeviceHeight = fboHeight;
        g_RenderTargetActive = 1;
    }
    ~FakeGLLayer() override {
        // Nothing drawn under this layer stays pending for the next one.
        Batch_Empty();
        g_renderContext.layer = m_previous;
        g_GraphicsInitialised = m_wasInitialised;
    }
    FakeGLLayer(const FakeGLLayer&) = delete;
    FakeGLLayer& operator=(const FakeGLLayer&) = delete;

    void SetRenderState(int id, uint32_t value) override {
        if (m_mode.record) Add("rs %d=%u", id, value);
    }
    void SetSamplerState(int stage, int id, uint32_t value) override {
        if (m_mode.record) Add("ss %d.%d=%u", stage, id, value);
    }
    void DrawBatch() override {
        if (m_mode.record) Add("batch");
        if (g_LastPrimType == -1 || g_CurrentVertexCount == 0) return;
        ++batchCount;
        if (!m_mode.keepBatches) return;
        FakeBatch b;
        b.kind = g_LastPrimType;
        b.format = g_LastVertexFormat;
        b.vertexSize = g_LastVertexSize;
        b.texture = g_pLastTexture;
        b.count = g_CurrentVertexCount;
        if (keepVertices) {
            const uint8_t* at = Batch_Vertices();
            b.bytes.assign(at, at + static_cast<size_t>(g_CurrentVertexCount) * g_LastVertexSize);
        }
        batches.push_back(std::move(b));
    }
    void DrawVertices(int primType, const void* vertices, int count, int vertexBytes) override {
        if (!m_mode.record) return;
        Add("draw %d x%d (%d bytes)", primType, count, vertexBytes);
        const char* bytes = static_cast<const char*>(vertices);
        lastVertices.assign(bytes, bytes + count * vertexBytes);
    }
    void DrawTexturedVertices(int primType, const Texture* texture, const void* vertices,
                              int count) override {
        if (!m_mode.record) return;
        Add("draw textured %d x%d", primType, count);
        lastTexture = texture;
        const char* bytes = static_cast<const char*>(vertices);
        lastVertices.assign(bytes, bytes + count * 24);
    }
    void SetViewPort(int x, int y, int w, int h) override {
        if (m_mode.record) Add("viewport %d,%d %dx%d", x, y, w, h);
    }
    // Reads give transparent black; what was asked is recorded.
    void ReadPixels(int frameBuffer, int x, int y, int w, int h, void* out) override {
        if (m_mode.record) Add("read fb %d %d,%d %dx%d", frameBuffer, x, y, w, h);
        std::memset(out, 0, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    }
    void ReadTexturePixels(const Texture*, int x, int y, int w, int h, void* out) override {
        if (m_mode.record) Add("read texture %d,%d %dx%d", x, y, w, h);
        std::memset(out, 0, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    }
    void WriteTexturePixels(const Texture*, int x, int y, int w, int h, const void*, int stride) override {
        if (m_mode.record) Add("write texture %d,%d %dx%d stride %d", x, y, w, h, stride);
    }
    void EnableScissor(bool on) override {
        if (m_mode.record) Add(on ? "scissor on" : "scissor off");
    }
    void Clear(const float rgba[4], float depth, int stencil, int buffers) override {
        if (!m_mode.record && !m_mode.keepBatches) return;
        clears.push_back(buffers);
        if (m_mode.record)
            Add("clear %d rgba(%.3f,%.3f,%.3f,%.3f) depth %.2f stencil %d", buffers, rgba[0], rgba[1],
                rgba[2], rgba[3], depth, stencil);
    }
    void MatricesChanged(int which, const float (*)[16]) override {
        if (m_mode.record) Add("matrix %d", which);
    }

    int32_t CreateTexture(int width, int height, int texels, const void*) override {
        const int32_t name = MakeName();
        if (m_mode.record) AddObject("texture %d %dx%d texels %d", name, width, height, texels);
        return name;
    }
    void UploadTextureLevel(int level, int width, int height, const void*) override {
        if (m_mode.record) AddObject("level %d %dx%d", level, width, height);
    }
    void UpdateTexture(int x, int y, int w, int h, const void*) override {
        if (m_mode.record) AddObject("update %d,%d %dx%d", x, y, w, h);
    }
    void FreeTexture(int32_t texture) override {
        if (m_mode.record) AddObject("free texture %d", texture);
    }
    void SetActiveTextureStage(int stage) override {
        if (m_mode.record) AddObject("stage %d", stage);
    }
    void BindTexture(int32_t texture) override {
        if (m_mode.record) AddObject("bind texture %d", texture);
    }
    void SetTextureSampling(const TextureSampling& s) override {
        if (m_mode.record)
            AddObject("sampling %s%s%s", s.magLinear ? "linear" : "point", s.mips ? " mips" : "",
                      s.clampU && s.clampV ? " clamp" : " repeat");
    }
    int StartFrameBuffers() override { return colourAttachments; }
    FrameBufferNames CreateFrameBuffer(int32_t texture, int width, int height, int depthStencil,
                                       const int32_t*) override {
        FrameBufferNames names;
        names.frameBuffer = MakeName();
        names.depth = MakeName();
        if (depthStencil == eDepthStencil_Depth24Stencil8 || depthStencil == eDepthStencil_Depth16Stencil8)
            names.stencil = MakeName();
        names.complete = true;
        if (m_mode.record)
            AddObject("frame buffer %d for texture %d %dx%d depth %d", names.frameBuffer, texture, width,
                      height, names.depth);
        return names;
    }
    void BindFrameBuffer(int32_t frameBuffer) override {
        if (m_mode.record) AddObject("bind frame buffer %d", frameBuffer);
    }
    void AttachColour(int slot, int32_t texture) override {
        if (m_mode.record) AddObject("attach %d texture %d", slot, texture);
    }
    void SetDrawBuffers(uint32_t slots) override {
        if (m_mode.record) AddObject("draw buffers %u", slots);
    }
    void FreeFrameBuffer(int32_t frameBuffer) override {
        if (m_mode.record) AddObject("free frame buffer %d", frameBuffer);
    }
    void FreeRenderBuffers(const int32_t* names, int count) override {
        if (!m_mode.record) return;
        for (int i = 0; i < count; ++i) AddObject("free render buffer %d", names[i]);
    }

    // The calls recorded since the last Take, which empties the record.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    // The vertices of every batch kept, in order.
    template <typename V>
    std::vector<V> Vertices() const {
        std::vector<V> out;
        for (const FakeBatch& b : batches) {
            const std::vector<V> part = b.As<V>();
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
    // The texture of each vertex kept, in order.
    std::vector<Texture*> VertexTextures() const {
        std::vector<Texture*> out;
        for (const FakeBatch& b : batches) out.insert(out.end(), static_cast<size_t>(b.count), b.texture);
        return out;
    }
    // Flushes the pending batch and hands over the vertices of the batches
    // kept since the last call (the batches stay).
    template <typename V = V24>
    std::vector<V> Drawn() {
        Graphics::Flush();
        std::vector<V> out;
        if (m_handedOver > batches.size()) m_handedOver = 0; // the batches were cleared
        for (size_t i = m_handedOver; i < batches.size(); ++i) {
            const std::vector<V> part = batches[i].As<V>();
            out.insert(out.end(), part.begin(), part.end());
        }
        m_handedOver = batches.size();
        return out;
    }

    std::vector<std::string> calls;
    std::vector<char> lastVertices;       // of the last DrawVertices or DrawTexturedVertices
    const Texture* lastTexture = nullptr; // of the last DrawTexturedVertices
    std::vector<FakeBatch> batches;
    std::vector<int> clears; // the buffers of each clear
    long batchCount = 0;     // non-empty batches drawn, kept or not
    bool keepVertices = true;
    std::vector<std::string> objectCalls; // texture and frame-buffer calls, while recording
    int32_t nextName = 0;                 // the next texture, frame or render buffer name; 0 stays 0
    int colourAttachments = 1;            // what StartFrameBuffers answers (GL without a context: 1)

private:
    static std::string Line(const char* format, va_list args) {
        char line[160];
        std::vsnprintf(line, sizeof line, format, args);
        return line;
    }
    __attribute__((format(printf, 2, 3))) void Add(const char* format, ...) {
        va_list args;
        va_start(args, format);
        calls.push_back(Line(format, args));
        va_end(args);
    }
    __attribute__((format(printf, 2, 3))) void AddObject(const char* format, ...) {
        va_list args;
        va_start(args, format);
        objectCalls.push_back(Line(format, args));
        va_end(args);
    }
    int32_t MakeName() { return nextName == 0 ? 0 : nextName++; }

    FakeGLMode m_mode;
    size_t m_handedOver = 0; // batches whose vertices Drawn handed over
    GLLayer* m_previous;
    bool m_wasInitialised;
};
