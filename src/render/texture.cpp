// GPU textures. A record's GL texture is made at its first bind from what the
// record keeps (encoded source data or CPU pixels), so losing the context's
// objects loses nothing but GPU copies. The flags always describe the GL
// texture that exists now: 0x20 is cleared before a remake and set again only
// by GenerateMips.
//
// Whoever releases a texture releases it through LetGo: the GL objects of a
// record (FlushTexture) and the record itself (FreeTexture) go only after the
// pending batch that samples the texture or draws into its frame buffer has
// been drawn, and a freed record is named by no cache afterwards (the batch,
// the per-stage bind cache, the single-pixel read-back cache, the blank
// texture, and through FrameBuffer_Release the render-buffer stack). Surfaces,
// sprites, backgrounds, fonts and particle shapes all free their textures
// through the texture table, which ends here and then leaves no surface
// naming the id; a frame buffer goes through FrameBuffer_Release whether a
// texture owned it or a read-back borrowed it.
#include "render/texture.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/base/support_output.h"
#include "render/gl_layer.h"
#include "render/gl_state.h"
#include "render/graphics_device.h"
#include "render/image_decode.h"
#include "render/read_back.h"
#include "render/render_state.h"
#include "render/render_target.h"
#include "render/texture_decompress.h"
#include "render/vertex_batch.h"

// Head of the singly linked list of every texture record. Link pushes onto the front, Unlink takes
// a record out, and TextureFlush walks the whole list.
Texture* Texture::ms_pFirst = nullptr;
// A 16×16 white texture made by InitTextureResources. It is bound whenever a stage is set to null
// and before each upload. LetGo nulls this pointer when its record is freed.
Texture* g_pBlankTexture = nullptr;
// The record last bound on each of the 8 stages through SetTexture. Null means the blank texture
// or an unknown binding, so the next SetTexture on that stage always binds.
Texture* _pLastTexture[8] = {};
// The stage MakeActive last selected on the device. It must match the device, or MakeActive skips
// a needed switch.
int32_t g_CurrActiveTexture = 0;
// Set only by ResetCurrentTextures, so that SetTexture binds even when the stage cache already
// names the texture.
bool g_ForceTextureSet = false;
int32_t g_numTextureSwaps = 0;
// When set, FlushTexture and _CreateTextureIfInvalid also delete a render target's GL objects.
// Otherwise they keep them.
bool g_bForceSurfaceFlush = false;
// Binding, uploads' blank-first step and sampler updates all return at once unless this is 1.
int32_t g_UsingGL2 = 1;

namespace {

// None means there is no data at all. Other means data is present but matched neither the PNG, raw
// nor PVR signature.
enum class SourceKind { None, Png, Raw, Pvr, Other };

// What the kept source data says about itself; every header field is read
// through the checked reader, and the pixel data the header promises must
// lie inside the kept bytes.
struct SourceHeader {
    SourceKind kind = SourceKind::None;
    int32_t width = 0, height = 0;
    uint32_t rawFormat = 0;  // raw: 1 = 4444
    uint32_t dataOffset = 0; // raw: 16; PVR: header size
    int twoBitMode = 0;      // PVR
    bool valid = false;      // sizes read and the data covers them
};

// Sorts the bytes by signature. A PNG counts as valid from its 4-byte signature alone, and
// DecodePNG checks the rest later. A raw header is valid only if its pixels fit: a 10×8 image in
// format 1 needs 16 + 2·80 = 176 bytes, so n must be at least 176. A failed read from the checked
// reader lands in the catch and marks the header invalid. Other is returned with valid false.
SourceHeader ReadSourceHeader(const uint8_t* d, uint32_t n) {
    SourceHeader h;
    if (d == nullptr) return h;
    if (n >= 4 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') {
        h.kind = SourceKind::Png;
        h.valid = true;
        return h;
    }
    // The reader never writes; it takes a mutable image for loaders that do.
    uint8_t* image = const_cast<uint8_t*>(d);
    try {
        if (n >= 4 && std::memcmp(d, "RAW ", 4) == 0) {
            h.kind = SourceKind::Raw;
            // Width, height and format follow the 4-byte tag, so the pixel data starts at offset
            // 16.
            ImageReader r(image, n, 4, n, "RAW ");
            h.width = r.S32();
            h.height = r.S32();
            h.rawFormat = r.U32();
            h.dataOffset = 16;
            // The size check is done in 64 bits, so even 16384 × 16384 × 4 cannot wrap.
            const uint64_t texel = h.rawFormat == 1 ? 2 : 4;
            h.valid = h.width > 0 && h.height > 0 && h.width <= 16384 && h.height <= 16384 &&
                      16 + texel * static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height) <= n;
            return h;
        }
        // The PVR tag sits at offset 44, so the whole 48-byte prefix must exist before it is
        // compared.
        if (n >= 48 && std::memcmp(d + 44, "PVR!", 4) == 0) {
            h.kind = SourceKind::Pvr;
            ImageReader r(image, n, 0, n, "PVR");
            h.dataOffset = r.U32();
            h.height = r.S32();
            h.width = r.S32();
            // The mode field is at offset 24. A value of 2 selects two-bit data, and anything else
            // selects the other mode.
            r.Seek(24);
            h.twoBitMode = r.U32() == 2 ? 1 : 0;
            const size_t need = PVRTC_DataSize(h.twoBitMode, h.width, h.height);
            // A zero data size counts as invalid. dataOffset is compared with n before it is
            // subtracted, so the unsigned subtraction never wraps.
            h.valid = need != 0 && h.dataOffset <= n && need <= n - h.dataOffset;
            return h;
        }
    } catch (const std::exception&) {
        h.valid = false;
        return h;
    }
    h.kind = SourceKind::Other;
    return h;
}

SourceHeader ReadSourceHeader(const Texture* t) {
    return ReadSourceHeader(t->sourceData, t->sourceSize);
}

void Link(Texture* t) {
    t->next = Texture::ms_pFirst;
    Texture::ms_pFirst = t;
}

// Walks a pointer-to-pointer, so removing the head and removing a middle record take the same
// code. A record that is not in the list leaves the list unchanged.
void Unlink(Texture* t) {
    for (Texture** p = &Texture::ms_pFirst; *p != nullptr; p = &(*p)->next) {
        if (*p == t) {
            *p = t->next;
            return;
        }
    }
}

// A zero-size record from CreateTexture has frame buffer 0, so it counts here too. That keeps
// FlushTexture from resetting its ids.
bool IsRenderTarget(const Texture* t) {
    return t->frameBufferID != -1;
}

// Draws what the pending batch holds for `t` (sampled, or drawn into its
// frame buffer) while the texture is whole, then makes sure no cache names
// it; with `recordGoes` the record itself is about to be deleted.
void LetGo(Texture* t, bool recordGoes) {
    // A batch counts as pending only when a primitive type is open and it holds vertices.
    const bool pending = g_LastPrimType != -1 && g_CurrentVertexCount > 0;
    // Ids of 0 and -1 are excluded, so only a real frame buffer that is currently bound counts as
    // drawn into.
    const bool drawsInto = t->frameBufferID > 0 && t->frameBufferID == g_CurrentFrameBuffer;
    if (pending && (g_pLastTexture == t || drawsInto)) Graphics::Flush();
    if (g_pLastTexture == t) {
        // Without a device the flush draws nothing; the vertices go too.
        if (g_LastPrimType != -1) Batch_Empty();
        g_pLastTexture = nullptr;
    }
    // The read-back cache is dropped both when only the GL objects go and when the record goes.
    ReadBack_Forget(t);
    // After a flush alone, the stage cache and blank pointer may keep naming the live record. Its
    // textureID is now -1, so SetTexture will still remake and bind it.
    if (!recordGoes) return;
    for (Texture*& cached : _pLastTexture)
        if (cached == t) cached = nullptr;
    if (t == g_pBlankTexture) g_pBlankTexture = nullptr;
}

// Frees whatever GL objects exist and then sets every id to -1, so the next bind remakes the
// texture. The depth and stencil ids may name one shared render buffer, which is freed once; that
// is why two slots in `buffers` are enough.
void DeleteGLObjects(Texture* t) {
    GLLayer* device = Graphics_ObjectLayer();
    if (t->textureID > 0) device->FreeTexture(t->textureID);
    // FrameBuffer_Release is called whatever the id is, including -1 and 0.
    FrameBuffer_Release(t->frameBufferID);
    int32_t buffers[2];
    int count = 0;
    if (t->depthBufferID > 0) buffers[count++] = t->depthBufferID;
    if (t->stencilBufferID > 0 && t->stencilBufferID != t->depthBufferID)
        buffers[count++] = t->stencilBufferID;
    if (count > 0) device->FreeRenderBuffers(buffers, count);
    t->textureID = t->frameBufferID = t->depthBufferID = t->stencilBufferID = -1;
}

// Only ever sets the flag and never clears it. For example, 100 × 64 sets it because 100 is not a
// power of two.
void SetNPOTFlag(Texture* t) {
    if (!_IsPowerOfTwo(t->width) || !_IsPowerOfTwo(t->height)) t->flags |= eTexFlag_NonPowerOfTwo;
}

// Every upload binds the blank texture first and forgets the active stage's
// cache entry, so the upload's own bind never leaves the cache believing a
// stale texture is bound.
void BindBlankFirst() {
    if (g_UsingGL2 != 1) return;
    const int stage = g_CurrActiveTexture;
    // Dropping a cached entry counts as a texture swap.
    if (_pLastTexture[stage] != nullptr) ++g_numTextureSwaps;
    _pLastTexture[stage] = nullptr;
    if (g_pBlankTexture == nullptr) return;
    // The blank texture is remade here if its GL texture was lost.
    if (g_pBlankTexture->textureID == -1) _CreateTextureIfInvalid(g_pBlankTexture, false, eMip_Any);
    Graphics_ObjectLayer()->BindTexture(g_pBlankTexture->textureID);
    UpdateCurrentTextureSettings(stage);
}

// A new device texture, bound on the active stage, with level 0 uploaded.
int32_t NewBoundTexture(int width, int height, int texels, const void* pixels) {
    return Graphics_ObjectLayer()->CreateTexture(width, height, texels, pixels);
}

// eMip_On always wants mipmaps. eMip_WhenWanted wants them only when the record carries
// eTexFlag_MipsWanted.
bool WantsMips(const Texture* t, int mip) {
    return mip == eMip_On || (mip == eMip_WhenWanted && (t->flags & eTexFlag_MipsWanted) != 0);
}

// Marks the texture Uploaded, which is what lets an eMip_On bind remake it later. Mip levels are
// built from the same level-0 pixels while the new texture is still bound.
void UploadRGBA(Texture* t, int width, int height, const uint8_t* pixels, int mip) {
    t->textureID = NewBoundTexture(width, height, eTexels_RGBA, pixels);
    t->flags |= eTexFlag_Uploaded;
    if (WantsMips(t, mip)) GenerateMips(t, width, height, 4, pixels);
}

// Decodes with reduction unless NoScale is set. The record's size is the decoded size times
// g_TextureScale, so a 64×64 decode at scale 2 gives a 128×128 record over a 64×64 GL texture.
// When decoding fails, textureID stays -1 and the next bind tries again.
void LoadTextureFromPNG(Texture* t, int mip) {
    const bool reduce = (t->flags & eTexFlag_NoScale) == 0;
    const PNGImage image = DecodePNG(t->sourceData, t->sourceSize, reduce);
    if (image.Pixels() == nullptr) {
        Support_DebugOutput("LoadTextureFromPNG :: a PNG error occurred\n");
        return;
    }
    BindBlankFirst();
    t->width = g_TextureScale * image.Width();
    t->height = g_TextureScale * image.Height();
    UploadRGBA(t, image.Width(), image.Height(), image.Pixels(), mip);
    t->format = eTextureFormat_A8R8G8B8;
}

// Chooses the source in this order: the kept encoded data by its kind, then the CPU pixels, then
// an empty render target with its frame buffer. MipsPresent is cleared first, so only GenerateMips
// can set it again. An invalid header or an Other kind leaves textureID at -1.
void _CreateTexture(Texture* t, bool bindBlank, int mip) {
    if (g_UsingGL2 == 1 && bindBlank) BindBlankFirst();
    t->flags &= ~eTexFlag_MipsPresent;
    if (t->sourceData != nullptr) {
        const SourceHeader h = ReadSourceHeader(t);
        if (h.kind == SourceKind::Png) {
            Support_DebugOutput("Texture #3 %d,%d\n", t->width, t->height);
            LoadTextureFromPNG(t, mip);
        } else if ((h.kind == SourceKind::Raw || h.kind == SourceKind::Pvr) && !h.valid) {
            // A header whose sizes the kept bytes do not cover is refused
            // rather than read past the data's end.
            Support_DebugOutput("FAILED\n");
        } else if (h.kind == SourceKind::Raw) {
            t->width = h.width;
            t->height = h.height;
            const uint8_t* data = t->sourceData + h.dataOffset;
            if (h.rawFormat == 1) {
                t->format = eTextureFormat_A4R4G4B4;
                // 4444 data goes up as it is, without UploadRGBA. So it is never marked Uploaded
                // and never gets mip levels.
                t->textureID = NewBoundTexture(h.width, h.height, eTexels_RGBA4444, data);
            } else {
                t->format = eTextureFormat_A8R8G8B8;
                UploadRGBA(t, h.width, h.height, data, mip);
            }
        } else if (h.kind == SourceKind::Pvr) {
            t->width = h.width;
            t->height = h.height;
            t->format = eTextureFormat_A8R8G8B8;
            // PVR data is expanded to RGBA on the CPU and uploaded without mip levels or the
            // Uploaded flag.
            std::vector<uint8_t> rgba(static_cast<size_t>(h.width) * static_cast<size_t>(h.height) * 4);
            PVRTDecompressPVRTC(t->sourceData + h.dataOffset, h.twoBitMode, h.width, h.height, rgba.data());
            t->textureID = NewBoundTexture(h.width, h.height, eTexels_RGBA, rgba.data());
        } else {
            Support_DebugOutput("FAILED\n");
        }
    } else {
        Support_DebugOutput("Texture #1 %d,%d\n", t->width, t->height);
        if (t->pixels != nullptr) {
            Support_DebugOutput("Texture #2 %d,%d\n", t->width, t->height);
            UploadRGBA(t, t->width, t->height, t->pixels, mip);
        } else {
            // With neither source data nor CPU pixels, the record becomes an empty texture with a
            // frame buffer attached.
            t->textureID = NewBoundTexture(t->width, t->height, eTexels_RGBA, nullptr);
            _SetupRenderTargetFBO(t, t->width, t->height);
        }
    }
    // Runs even when nothing was uploaded, using whatever size the record holds.
    SetNPOTFlag(t);
}

// Whether a texture's source can ever carry mipmaps: 4444 raw data and PVR
// data never get them, so a wish for mipmaps must not remake them at every bind.
bool MipCapable(const Texture* t) {
    if (t->sourceData == nullptr) return true;
    const SourceHeader h = ReadSourceHeader(t);
    if (h.kind == SourceKind::Pvr) return false;
    if (h.kind == SourceKind::Raw && h.rawFormat == 1) return false;
    return true;
}

// The sampling of stage `s` for the texture bound there. With mipmaps the
// minifying filter is linear for any filter but point (anisotropic counts as
// linear) and the level-of-detail settings apply; without, only filter 1 is
// linear.
TextureSampling StageSampling(int s) {
    const Texture* t = _pLastTexture[s];
    TextureSampling out;
    out.magLinear = g_TextureFilterMag[s] == 1;
    // Mipmap sampling follows what the bound record really has, not what the stage asks for.
    out.mips = t != nullptr && (t->flags & eTexFlag_MipsPresent) != 0;
    if (out.mips) {
        out.minLinear = g_TextureFilterMin[s] != 0;
        out.mipLinear = g_TextureFilterMip[s] != 0;
        out.lodBias = g_TextureMipBias[s];
        // Anisotropy is used only with mip filter 2, and it is capped by the device's limit. A
        // stage maximum of 16 on a device allowing 8 gives 8. Any other mip filter gives 1.
        if (g_SupportAniso)
            out.anisotropy = g_TextureFilterMip[s] == 2
                                 ? static_cast<float>(std::min<int64_t>(g_TextureMaxAniso[s], g_MaxAniso))
                                 : 1.0f;
        out.minLod = g_TextureMinMip[s];
        out.maxLod = g_TextureMaxMip[s];
    } else {
        out.minLinear = g_TextureFilterMin[s] == 1;
    }
    // A wrap mode of 1 clamps. Every other value leaves clamping off.
    out.clampU = g_TextureWrapModeU[s] == 1;
    out.clampV = g_TextureWrapModeV[s] == 1;
    return out;
}

void ApplySamplerSettings(int s) {
    Graphics_ObjectLayer()->SetTextureSampling(StageSampling(s));
}

void MakeActive(int stage) {
    // Skips the device call when the cached stage already matches.
    if (g_CurrActiveTexture == stage) return;
    Graphics_ObjectLayer()->SetActiveTextureStage(stage);
    g_CurrActiveTexture = stage;
}

} // namespace

// Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 = 0, but 96 & 95 = 64.
// The n > 0 test rules out zero and negatives.
bool _IsPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

void _SetTextureNPOTFlags(Texture* texture) {
    SetNPOTFlag(texture);
}

int Graphics::GetMaxTextureSize() {
    return MAX_TEXTURE_SIZE;
}

// Returns the smallest power of two at least n, for example 300 → 512, and 1 for any n ≤ 1. Before
// a doubling that would pass half of MAX_TEXTURE_SIZE, it returns MAX_TEXTURE_SIZE instead, so the
// size never overflows.
int Graphics::GetPOW2Size(int n) {
    int size = 1;
    while (size < n) {
        if (size > MAX_TEXTURE_SIZE / 2) return MAX_TEXTURE_SIZE;
        size <<= 1;
    }
    return size;
}

// Without NPOT support the sizes are rounded up and then clamped, so 100×30 becomes 128×32. A
// render target gets its GL texture and frame buffer at once. Any other texture gets only an
// uncleared CPU block and no GL texture until its first bind. Of `flags`, only the render-target
// bit is read.
Texture* Graphics::CreateTexture(int width, int height, int mipLevels, int flags, int format) {
    auto* t = new Texture();
    t->format = format;
    // Because these ids are 0 and not -1, _CreateTextureIfInvalid never remakes this record.
    if (width <= 0 || height <= 0) {
        // Binds GL texture 0 and is never made lazily.
        t->textureID = t->frameBufferID = t->depthBufferID = t->stencilBufferID = 0;
        Link(t);
        return t;
    }
    if (!g_SupportNPOT) {
        width = GetPOW2Size(width);
        height = GetPOW2Size(height);
    }
    width = std::min(width, MAX_TEXTURE_SIZE);
    height = std::min(height, MAX_TEXTURE_SIZE);
    t->width = width;
    t->height = height;
    t->mipLevels = mipLevels;
    Link(t);
    if ((flags & eTextureFlags_RenderTarget) != 0) {
        BindBlankFirst();
        t->textureID = NewBoundTexture(width, height, eTexels_RenderTarget, nullptr);
        SetNPOTFlag(t);
        _SetupRenderTargetFBO(t, t->width, t->height);
        return t;
    }
    BindBlankFirst();
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4 + 16;
    // The block is not cleared. Callers fill it, as CopySurface and InitTextureResources do.
    t->allocation = static_cast<uint8_t*>(ZQ_AllocNoClear(bytes));
    t->pixels = t->allocation;
    return t;
}

// Keeps only the caller's pointer. The bytes must therefore outlive the record, since every remake
// decodes from them again, and FreeTexture drops the pointer without releasing it. Only the header
// is read here. An invalid raw or PVR header leaves the size at 0 × 0. `info` reports 32 bits for
// A8R8G8B8 and 16 bits otherwise.
Texture* Graphics::CreateTextureFromFile(const uint8_t* data, uint32_t size, ImageInfo* info, int format,
                                         bool scaled) {
    if (data == nullptr) return nullptr;
    auto* t = new Texture();
    t->sourceData = data;
    t->sourceSize = size;
    t->flags = scaled ? 0u : static_cast<uint32_t>(eTexFlag_NoScale);
    t->format = format;
    const SourceHeader h = ReadSourceHeader(t);
    if (h.kind == SourceKind::Png) {
        int w = 0, hh = 0;
        if (ReadPNGFileHeader(data, static_cast<int>(size), &w, &hh, false)) {
            t->width = w;
            t->height = hh;
            t->format = eTextureFormat_A8R8G8B8;
        } else {
            Support_DebugOutput("getTextureInfo :: a PNG error occurred\n");
        }
    } else if (h.kind == SourceKind::Raw && h.valid) {
        t->width = h.width;
        t->height = h.height;
        t->format = h.rawFormat == 1 ? eTextureFormat_A4R4G4B4 : eTextureFormat_A8R8G8B8;
    } else if (h.kind == SourceKind::Pvr && h.valid) {
        t->width = h.width;
        t->height = h.height;
        t->format = eTextureFormat_A8R8G8B8;
    }
    if (info != nullptr)
        *info = {t->width, t->height, t->format == eTextureFormat_A8R8G8B8 ? 32 : 16, t->format};
    Link(t);
    return t;
}

// Uploads right away. eTexFlag_MadeUnopened makes FreeTexture delete the GL texture even while
// g_GraphicsInitialised is false. Null pixels or a size below 1 give the zero-size record instead.
Texture* Graphics::CreateTextureNow(const uint8_t* pixels, int width, int height) {
    if (pixels == nullptr || width <= 0 || height <= 0)
        return CreateTexture(0, 0, 0, 0, eTextureFormat_A8R8G8B8);
    auto* t = new Texture();
    t->format = eTextureFormat_A8R8G8B8;
    t->width = width;
    t->height = height;
    Link(t);
    // The upload's bind leaves the active stage's cache entry stale.
    _pLastTexture[g_CurrActiveTexture] = nullptr;
    t->textureID = NewBoundTexture(width, height, eTexels_RGBA, pixels);
    t->flags |= eTexFlag_Uploaded | eTexFlag_MadeUnopened;
    SetNPOTFlag(t);
    return t;
}

// `info` reports the size after the same power-of-two rounding CreateTexture applies. The pixels
// are then copied into the CPU block and uploaded.
Texture* Graphics::CreateTextureFromData(const uint8_t* pixels, int width, int height, ImageInfo* info, int) {
    if (info != nullptr) {
        const int w = g_SupportNPOT ? width : GetPOW2Size(width);
        const int h = g_SupportNPOT ? height : GetPOW2Size(height);
        *info = {w, h, 32, eTextureFormat_A8R8G8B8};
    }
    Texture* t = CreateTexture(width, height, 0, 0, eTextureFormat_A8R8G8B8);
    CopySurface(t, 0, width, height, pixels);
    return t;
}

// The source stride is its own width × 4. A smaller copy first zeroes the whole block, so the rest
// stays transparent black. For example, 100×50 into 128×64 copies 50 rows of 400 bytes and leaves
// every other byte 0. The GL texture is then made from the block if none exists yet.
void Graphics::CopySurface(Texture* t, int, int width, int height, const void* pixels) {
    if (t == nullptr || t->pixels == nullptr || pixels == nullptr) return;
    if (t->width == 0 || t->height == 0 || width <= 0 || height <= 0) return;
    // The copied rectangle is clipped to the texture so that a caller's
    // oversized copy can never write past the CPU block.
    const int w = std::min(width, t->width);
    const int h = std::min(height, t->height);
    if (w < t->width || h < t->height)
        std::memset(t->pixels, 0, static_cast<size_t>(t->width) * t->height * 4);
    const auto* src = static_cast<const uint8_t*>(pixels);
    for (int y = 0; y < h; ++y)
        std::memcpy(t->pixels + static_cast<size_t>(y) * t->width * 4,
                    src + static_cast<size_t>(y) * width * 4, static_cast<size_t>(w) * 4);
    _CreateTextureIfInvalid(t, true, eMip_Any);
    Support_DebugOutput("finished(2)!!\n");
}

// Does nothing before graphics are open. Otherwise it remakes a missing GL texture, or one whose
// mip state disagrees with `mip`. eMip_Off drops existing levels. eMip_On rebuilds an Uploaded
// texture that has no levels, so 4444, PVR and render-target textures are left alone.
// eMip_WhenWanted rebuilds only when the flag asks and the source can carry levels. Any other mode
// remakes only a missing texture.
void _CreateTextureIfInvalid(Texture* t, bool bindBlank, int mip) {
    if (t == nullptr) return;
    if (!g_GraphicsInitialised) return;
    const uint32_t f = t->flags;
    bool remake = t->textureID == -1;
    switch (mip) {
        case eMip_Off: remake = remake || (f & eTexFlag_MipsPresent) != 0; break;
        case eMip_On:
            remake = remake || ((f & eTexFlag_Uploaded) != 0 && (f & eTexFlag_MipsPresent) == 0);
            break;
        case eMip_WhenWanted:
            remake = remake ||
                     ((f & eTexFlag_MipsWanted) != 0 && (f & eTexFlag_MipsPresent) == 0 && MipCapable(t));
            break;
        default: break;
    }
    if (!remake) return;
    if (g_bForceSurfaceFlush || !IsRenderTarget(t)) DeleteGLObjects(t);
    // A render target that was not deleted above still has its objects, so it is not rebuilt.
    if (t->textureID != -1) return; // a render target keeps its objects
    _CreateTexture(t, bindBlank, mip);
}

// Halves with a box filter, truncating the average. A 2-D image averages 2×2 blocks. A 1-high or
// 1-wide image averages pairs along its long side, and a 1×1 image is copied. An odd last row or
// column is dropped: 5×3 becomes 2×1 from columns 0 to 3 and rows 0 to 1. Texels are always taken
// as 4 bytes.
void MipDownsample(const uint8_t* in, int width, int height, uint8_t* out) {
    const int nw = width > 1 ? width / 2 : 1;
    const int nh = height > 1 ? height / 2 : 1;
    for (int y = 0; y < nh; ++y) {
        for (int x = 0; x < nw; ++x) {
            for (int c = 0; c < 4; ++c) {
                unsigned sum;
                if (width > 1 && height > 1) {
                    const uint8_t* a = in + ((2 * y) * width + 2 * x) * 4 + c;
                    sum = (a[0] + a[4] + a[width * 4] + a[width * 4 + 4]) >> 2;
                } else if (height == 1) {
                    const uint8_t* a = in + (2 * x) * 4 + c;
                    sum = width > 1 ? (a[0] + a[4]) >> 1 : a[0];
                } else {
                    const uint8_t* a = in + (2 * y) * width * 4 + c;
                    sum = (a[0] + a[width * 4]) >> 1;
                }
                out[(y * nw + x) * 4 + c] = static_cast<uint8_t>(sum);
            }
        }
    }
}

// Uploads levels 1 and up to the texture that is currently bound, until 1×1. So 8×2 yields 4×1,
// 2×1 and 1×1. The caller must still have the texture bound, as UploadRGBA does right after
// creating it.
void GenerateMips(Texture* t, int width, int height, int bytesPerTexel, const uint8_t* pixels) {
    std::vector<uint8_t> previous(pixels, pixels + static_cast<size_t>(width) * height * bytesPerTexel);
    std::vector<uint8_t> next;
    GLLayer* device = Graphics_ObjectLayer();
    int level = 0;
    while (width > 1 || height > 1) {
        const int nw = width > 1 ? width / 2 : 1;
        const int nh = height > 1 ? height / 2 : 1;
        next.assign(static_cast<size_t>(nw) * nh * bytesPerTexel, 0);
        MipDownsample(previous.data(), width, height, next.data());
        ++level;
        device->UploadTextureLevel(level, nw, nh, next.data());
        previous.swap(next);
        width = nw;
        height = nh;
    }
    t->flags |= eTexFlag_MipsPresent;
}

// Makes the stage active and reapplies sampling only when a real texture is cached there. A blank
// stage keeps its settings.
void UpdateCurrentTextureSettings(int stage) {
    if (g_UsingGL2 != 1 || !g_GraphicsInitialised || stage < 0 || stage >= 8) return;
    MakeActive(stage);
    if (_pLastTexture[stage] != nullptr) ApplySamplerSettings(stage);
}

// Binding is skipped when the cache already names this texture and its GL texture exists; for
// null, the blank's GL texture must exist. Before graphics are open the call stops after that
// check. Null binds the blank texture but caches null. Each real bind reapplies the stage's
// sampling.
void Graphics::SetTexture(int stage, Texture* texture) {
    if (stage < 0 || stage >= 8 || g_UsingGL2 != 1) return;
    if (!g_ForceTextureSet && _pLastTexture[stage] == texture) {
        if (texture != nullptr && texture->textureID != -1) return;
        if (texture == nullptr && g_pBlankTexture != nullptr && g_pBlankTexture->textureID != -1) return;
    }
    if (!g_GraphicsInitialised) return;
    MakeActive(stage);
    if (texture != nullptr) {
        _CreateTextureIfInvalid(texture, true,
                                static_cast<int>(g_States.GetSamplerState(stage, eSS_MipEnable)));
        ++g_numTextureSwaps;
        Graphics_ObjectLayer()->BindTexture(texture->textureID);
        _pLastTexture[stage] = texture;
    } else {
        if (g_pBlankTexture == nullptr) return;
        _CreateTextureIfInvalid(g_pBlankTexture, false, eMip_Any);
        ++g_numTextureSwaps;
        Graphics_ObjectLayer()->BindTexture(g_pBlankTexture->textureID);
        _pLastTexture[stage] = nullptr;
    }
    ApplySamplerSettings(stage);
}

void ResetCurrentTextures() {
    g_ForceTextureSet = true;
    // The forced flag makes each stage bind its cached texture again, even though the cache
    // already matches.
    for (int s = 0; s < 8; ++s) Graphics::SetTexture(s, _pLastTexture[s]);
    g_ForceTextureSet = false;
}

// Forgets only the active stage. It binds the blank texture so the device agrees with the null
// entry.
void _InvalidateTextureState() {
    if (!g_GraphicsInitialised) return;
    const int stage = g_CurrActiveTexture;
    _pLastTexture[stage] = nullptr;
    if (g_pBlankTexture != nullptr && g_pBlankTexture->textureID != -1)
        Graphics_ObjectLayer()->BindTexture(g_pBlankTexture->textureID);
}

// Returns false only when there are no CPU pixels. It returns true without uploading when no GL
// texture exists yet, since the first bind uploads the whole block, or when the rectangle misses
// the texture. For example, x = -10 and w = 30 on a 16-wide texture clips to x0 = 0 and width 16.
// Rows are repacked because the CPU block's stride is the full texture width.
bool Graphics::UpdateRegion(Texture* t, int x, int y, int w, int h) {
    if (t == nullptr || t->pixels == nullptr) return false;
    if (t->textureID == -1 || x + w < 0 || y + h < 0) return true;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, t->width), y1 = std::min(y + h, t->height);
    if (x1 <= x0 || y1 <= y0) return true;
    const int cw = x1 - x0, ch = y1 - y0;
    std::vector<uint8_t> block(static_cast<size_t>(cw) * ch * 4);
    for (int row = 0; row < ch; ++row)
        std::memcpy(block.data() + static_cast<size_t>(row) * cw * 4,
                    t->pixels + (static_cast<size_t>(y0 + row) * t->width + x0) * 4,
                    static_cast<size_t>(cw) * 4);
    BindBlankFirst();
    GLLayer* device = Graphics_ObjectLayer();
    // The texture is bound here without entering the stage cache. That is only consistent because
    // BindBlankFirst has just cleared the entry.
    device->BindTexture(t->textureID);
    device->UpdateTexture(x0, y0, cw, ch, block.data());
    return true;
}

// Drops only the GL copies. The record, its kept data and its CPU pixels stay, so the next bind
// remakes it. Render targets are skipped unless forced, since remaking one gives an empty target.
// The ids go to -1 even when graphics are not open.
void Graphics::FlushTexture(Texture* t) {
    if (t == nullptr) return;
    if (!g_bForceSurfaceFlush && IsRenderTarget(t)) return;
    LetGo(t, false);
    if (g_GraphicsInitialised) DeleteGLObjects(t);
    t->textureID = t->frameBufferID = t->depthBufferID = t->stencilBufferID = -1;
    t->flags &= ~(eTexFlag_MipsPresent | eTexFlag_Uploaded);
}

// The flag is ignored. Every linked record is flushed.
void Graphics::TextureFlush(bool) {
    for (Texture* t = Texture::ms_pFirst; t != nullptr; t = t->next) FlushTexture(t);
}

// The order matters. LetGo draws any pending batch while the texture is still whole, the GL
// objects go next, then the CPU block. The kept source bytes are only dropped, not released.
// Finally the record leaves the list and is deleted.
void Graphics::FreeTexture(Texture* t) {
    if (t == nullptr) return;
    LetGo(t, true);
    // A new texture may take this one's address and GL names.
    FrameBuffer_MayChange();
    if (g_GraphicsInitialised || (t->flags & eTexFlag_MadeUnopened) != 0) DeleteGLObjects(t);
    ZQ_Free(t->allocation);
    t->allocation = t->pixels = nullptr;
    t->sourceData = nullptr;
    Unlink(t);
    delete t;
}

// Gives a CPU view of the texture's pixels for reading. Plain records point at their own block.
// PNG data is decoded again at full size into `out.decoded`, which the result owns. 8888 raw data
// points into the kept bytes. 4444, PVR and invalid data give null pixels.
TextureCPUPixels _GetCPUSideTextureData(Texture* t) {
    TextureCPUPixels out;
    auto keep = [&out](const uint8_t* pixels, int width, int height) {
        out.pixels = pixels;
        out.width = width;
        out.height = height;
        out.stride = static_cast<size_t>(width) * 4;
    };
    if (t == nullptr) return out;
    if (t->sourceData == nullptr) {
        if (t->pixels != nullptr) keep(t->pixels, t->width, t->height);
        return out;
    }
    const SourceHeader h = ReadSourceHeader(t);
    if (h.kind == SourceKind::Png) {
        out.decoded = DecodePNG(t->sourceData, t->sourceSize, false);
        if (out.decoded.Pixels() != nullptr) {
            out.pixels = out.decoded.Pixels();
            out.width = out.decoded.Width();
            out.height = out.decoded.Height();
            out.stride = out.decoded.Stride();
        }
        return out;
    }
    if (h.kind == SourceKind::Raw && h.valid && h.rawFormat != 1) {
        keep(t->sourceData + h.dataOffset, h.width, h.height);
        return out;
    }
    if (h.kind == SourceKind::Raw || h.kind == SourceKind::Pvr) return out;
    Support_DebugOutput("FAILED\n");
    return out;
}

void InitTextureResources() {
    // Runs only once until FreeTextureResources. Every byte 0xFF makes each texel opaque white.
    if (g_pBlankTexture != nullptr) return;
    Texture* blank = Graphics::CreateTexture(16, 16, 1, 0, eTextureFormat_A8R8G8B8);
    if (blank->pixels != nullptr) std::memset(blank->pixels, 0xFF, 16 * 16 * 4);
    g_pBlankTexture = blank;
    // The blank texture is made on the GPU now if graphics are open; otherwise it is made at its
    // first bind.
    _CreateTextureIfInvalid(blank, false, eMip_Any);
    Support_DebugOutput("finished(2)!!\n");
}

void FreeTextureResources() {
    if (g_pBlankTexture == nullptr) return;
    Graphics::FreeTexture(g_pBlankTexture);
    g_pBlankTexture = nullptr;
}

void Graphics::PreLoadTexture(Texture*) {}
void Graphics::SetTexturePriority(Texture*, int) {}
void Graphics::SetTextureBlending(bool) {}

// Returns null when the bytes can make a texture, and otherwise a phrase describing the fault. The
// length handed to the PNG header reader is clamped to INT32_MAX because that reader takes an int.
const char* Texture_SourceFault(const uint8_t* data, uint32_t length) {
    const SourceHeader h = ReadSourceHeader(data, length);
    switch (h.kind) {
        case SourceKind::None: return "is missing";
        case SourceKind::Png: {
            int width = 0, height = 0;
            return ReadPNGFileHeader(data, static_cast<int>(std::min<uint32_t>(length, INT32_MAX)), &width,
                                     &height, false)
                       ? nullptr
                       : "is not a PNG image whose header reads";
        }
        case SourceKind::Raw: return h.valid ? nullptr : "is a raw image whose pixels its bytes do not hold";
        case SourceKind::Pvr: return h.valid ? nullptr : "is a PVR image whose data its bytes do not hold";
        case SourceKind::Other: break;
    }
    return "is of no known image format";
}
