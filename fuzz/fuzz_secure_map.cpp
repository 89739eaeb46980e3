// Arbitrary bytes as a secure map record, from memory and from a buffer.
// An odd first byte puts the device's own tag before the rest, so that the
// Base64 body and the JSON inside it are reached; an even one hands the
// bytes over as they are. Whatever loads saves again into a record that
// loads again, and a buffer's read never leaves the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/base/memory_manager.h"
#include "core/values/buffer_table.h"
#include "core/values/rvalue.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "data/secure_map.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

std::string DeviceTag() {
    char* tag = EncryptUDID();
    Check(tag != nullptr && std::strlen(tag) == kSecureMapTagLength);
    std::string text = tag;
    ZQ_Free(tag);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string tag = (SecureMap_SetDeviceId("9d3e2a41c07b4f58a6e1d2c3b4a59687"), DeviceTag());
    if (size == 0) return 0;
    std::string record = (data[0] & 1) != 0 ? tag : std::string();
    record.append(reinterpret_cast<const char*>(data) + 1, size - 1);

    const int map = SecureMap_LoadRecord(record.data(), record.size());
    if (map >= 0) {
        Check(themaps.Get(map) != nullptr);
        const std::string again = SecureMap_Record(map);
        Check(again.compare(0, kSecureMapTagLength, tag) == 0);
        Check(SecureMap_LoadRecord(again.data(), again.size()) >= 0);
    }

    if (record.size() <= 1 << 16) {
        char* memory = static_cast<char*>(ZQ_Alloc(record.size() + 1));
        Check(memory != nullptr);
        std::memcpy(memory, record.data(), record.size());
        const int buffer = AllocateIBuffer(memory, static_cast<int>(record.size()), true);
        RValue result{};
        RValue index{};
        index.val = buffer;
        F_DsMapSecureLoadBuffer(result, nullptr, nullptr, 1, &index);
        Check(result.Kind() == VALUE_REAL && (result.val == -1) == (map < 0));
        FreeIBuffer(buffer);
    }
    DS_DestroyAll();
    return 0;
}
