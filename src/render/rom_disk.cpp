// The built-in resource disk. The block is the program's own, but its table
// is still checked against the block's length before any file is handed
// out, so a damaged table gives "no such file" rather than a read outside.
#include "render/rom_disk.h"

#include "render/texture.h"

namespace {

int32_t ReadS32(const uint8_t* at) {
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

// The count of files whose table entries lie inside the block.
int Count() {
    const uint8_t* base = RomDisk::ms_pRomDiskBase;
    const size_t length = RomDisk::ms_nRomDiskLength;
    if (base == nullptr || length < 4) return 0;
    const int32_t count = ReadS32(base);
    if (count <= 0 || static_cast<uint64_t>(count) * 8 + 4 > length) return 0;
    return count;
}

// The file's size and offset when it lies wholly inside the block.
bool Entry(int index, int32_t* size, int32_t* offset) {
    if (index < 0 || index >= Count()) return false;
    const uint8_t* entry = RomDisk::ms_pRomDiskBase + 4 + 8 * static_cast<size_t>(index);
    *size = ReadS32(entry);
    *offset = ReadS32(entry + 4);
    return *size >= 0 && *offset >= 0 &&
           static_cast<uint64_t>(*offset) + static_cast<uint64_t>(*size) <= RomDisk::ms_nRomDiskLength;
}

} // namespace

const uint8_t* RomDisk::ms_pRomDiskBase = g_RomDisk;
size_t RomDisk::ms_nRomDiskLength = g_RomDiskLength;
int64_t RomDisk::ms_nRomDiskSize = 0;

void RomDisk::Init(const uint8_t* block, size_t length) {
    ms_pRomDiskBase = block;
    ms_nRomDiskLength = block != nullptr ? length : 0;
    ms_nRomDiskSize = 0;
    for (int i = 0, n = Count(); i < n; ++i) ms_nRomDiskSize += Size(i);
}

const uint8_t* RomDisk::Load(int index) {
    int32_t size = 0, offset = 0;
    return Entry(index, &size, &offset) ? ms_pRomDiskBase + offset : nullptr;
}

int RomDisk::Size(int index) {
    int32_t size = 0, offset = 0;
    return Entry(index, &size, &offset) ? size : 0;
}

Texture* RomDisk::LoadTexture(int index) {
    ImageInfo info{};
    return Graphics::CreateTextureFromFile(Load(index), static_cast<uint32_t>(Size(index)), &info, 0, true);
}

bool RomDisk::MemoryInRomDisk(const void* address) {
    const auto* p = static_cast<const uint8_t*>(address);
    return ms_pRomDiskBase != nullptr && p >= ms_pRomDiskBase && p < ms_pRomDiskBase + ms_nRomDiskLength;
}
