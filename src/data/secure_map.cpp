// Secure map files.
//
// The tag binds a record to the device: its identifier (n bytes) is hashed
// twice with SHA-1 around a three-digit insertion whose place and value come
// from the identifier itself, and the two digests' words are interleaved as
// hexadecimal. The two XOR constants of the insertion are this runtime's
// own; records are portable only between programs that share them.
//
// The identifier's bytes are signed, so a byte above 127 could make the
// insertion place negative; it is taken modulo n into the identifier, which
// leaves every ASCII identifier's place as it was. An empty identifier has no
// place at all and tags nothing.
#include "data/secure_map.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

#include "core/base/base64.h"
#include "core/base/console.h"
#include "core/base/digest.h"
#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "core/values/arguments.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "data/json_convert.h"

namespace {

// XOR-ed into the inserted byte: one for an odd place, one for an even one.
// Both below 0x80, so an ASCII byte stays a non-negative byte.
constexpr int kOddPlaceXor = 0x2B;
constexpr int kEvenPlaceXor = 0x5E;

std::optional<std::string> g_injectedId;

struct ZqFree {
    void operator()(void* block) const { ZQ_Free(block); }
};
using ZqBlock = std::unique_ptr<char, ZqFree>;

// Writes the tag of a non-empty identifier into out (80 characters, no zero).
void ComputeTag(const std::string& id, char* out) {
    const int n = static_cast<int>(id.size());
    const int c = static_cast<int8_t>(id[static_cast<size_t>(2 % n)]);
    const int k = ((c % n) + n) % n;
    const int x =
        static_cast<int8_t>(id[static_cast<size_t>(k)]) ^ (k % 2 != 0 ? kOddPlaceXor : kEvenPlaceXor);
    char t[16];
    const int tLength = std::snprintf(t, sizeof t, "%03d", x);

    std::string s = id.substr(0, static_cast<size_t>(k));
    s.append(t, static_cast<size_t>(tLength));
    s.append(id, static_cast<size_t>(k));

    // Both digests take the text's terminating zero with it.
    SHA1Context d1;
    SHA1Reset(&d1);
    SHA1Input(&d1, reinterpret_cast<const unsigned char*>(s.c_str()), static_cast<unsigned>(s.size() + 1));
    SHA1Result(&d1);
    SHA1Context d2;
    SHA1Reset(&d2);
    SHA1Input(&d2, reinterpret_cast<const unsigned char*>(t), static_cast<unsigned>(tLength + 1));
    SHA1Result(&d2);

    char words[kSecureMapTagLength + 1];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(words + i * 16, 9, "%08x", static_cast<unsigned>(d1.messageDigest[i]));
        std::snprintf(words + i * 16 + 8, 9, "%08x", static_cast<unsigned>(d2.messageDigest[i]));
    }
    std::memcpy(out, words, kSecureMapTagLength);
}

// The device's tag, or nullopt when its identifier is empty.
std::optional<std::string> DeviceTag() {
    const std::string id = SecureMap_DeviceId();
    if (id.empty()) return std::nullopt;
    std::string tag(kSecureMapTagLength, '\0');
    ComputeTag(id, tag.data());
    return tag;
}

} // namespace

std::string SecureMap_DeviceId() {
    if (g_injectedId.has_value()) return *g_injectedId;
    std::ifstream file("/etc/machine-id");
    std::string id;
    if (!file || !std::getline(file, id)) return {};
    while (!id.empty() && (id.back() == '\r' || id.back() == ' ' || id.back() == '\t')) id.pop_back();
    return id;
}

void SecureMap_SetDeviceId(const char* id) {
    if (id == nullptr)
        g_injectedId.reset();
    else
        g_injectedId = id;
}

void SecureMap_Reset() {
    g_injectedId.reset();
}

char* EncryptUDID() {
    const std::optional<std::string> tag = DeviceTag();
    if (!tag.has_value()) return nullptr;
    auto* block = static_cast<char*>(ZQ_Alloc(kSecureMapTagLength + 1));
    if (block == nullptr) return nullptr;
    std::memcpy(block, tag->data(), kSecureMapTagLength);
    block[kSecureMapTagLength] = '\0';
    return block;
}

bool CheckEncryptedUDID(const char* stored) {
    if (stored == nullptr) return false;
    const std::optional<std::string> tag = DeviceTag();
    // The tag holds no zero byte, so a stored text that ends early differs
    // at its zero and nothing past it is read.
    return tag.has_value() && std::strncmp(stored, tag->c_str(), kSecureMapTagLength) == 0;
}

std::string SecureMap_Record(int map) {
    const std::optional<std::string> tag = DeviceTag();
    if (!tag.has_value()) return {};
    char* json = nullptr;
    const bool encoded = DSMapToJSON(map, &json);
    const ZqBlock owned(json);
    if (!encoded) return {};
    const char* text = json != nullptr ? json : "{ }";
    const size_t bytes = std::strlen(text) + 1; // the zero travels with the text
    if (bytes > UINT_MAX / 2) return {};
    std::string record(*tag);
    record.resize(kSecureMapTagLength + Base64_EncodedLength(bytes) + 1);
    base64_encode(text, static_cast<unsigned>(bytes), record.data() + kSecureMapTagLength);
    record.pop_back(); // the encoder's zero
    return record;
}

int SecureMap_LoadRecord(const char* record, size_t length) {
    if (record == nullptr || length < kSecureMapTagLength) return -1;
    const std::string tag(record, kSecureMapTagLength);
    if (!CheckEncryptedUDID(tag.c_str())) return -1;

    // The body as zero-terminated text for the decoder, which writes at most
    // three bytes for every four characters and the zero.
    const size_t bodyLength = length - kSecureMapTagLength;
    const std::string body(record + kSecureMapTagLength, bodyLength);
    const size_t capacity = bodyLength / 4 * 3 + 4;
    std::string json(capacity, '\0');
    base64_decode(body.c_str(), capacity, json.data(), true);
    return JSONToDSMap(json.c_str(), -1);
}

// ---------------------------------------------------------------------------
// The built-ins.

// 0 once the file is written, -1 when it is not (a name with no place in the
// save area, a write that failed, no record to write): a save that did not
// reach the disk never answers as one that did. The file service says why.
BUILTIN(F_DsMapSecureSave) {
    DS_ResultReal(result, -1);
    const char* name = ZQGetString(args, 1);
    const std::string record = SecureMap_Record(ZQGetInt32(args, 0));
    if (record.empty() || record.size() > INT_MAX) {
        dbg_csol->Output("Cannot write %s: this device gives the map no secure record\n",
                         name != nullptr ? name : "(null)");
        return;
    }
    if (LoadSave::WriteFile(name, record.data(), static_cast<int>(record.size()))) DS_ResultReal(result, 0);
}

BUILTIN(F_DsMapSecureLoad) {
    DS_ResultReal(result, -1);
    const char* name = ZQGetString(args, 0);
    if (name == nullptr || !LoadSave::SaveFileExists(name)) return;
    int length = 0;
    const ZqBlock bytes(LoadSave::ReadSaveFile(name, &length));
    if (bytes == nullptr || length < 0) return;
    DS_ResultReal(result, SecureMap_LoadRecord(bytes.get(), static_cast<size_t>(length)));
}

BUILTIN(F_DsMapSecureSaveBuffer) {
    DS_ResultReal(result, 0);
    IBuffer* buffer = GetIBuffer(ZQGetInt32(args, 1));
    if (buffer == nullptr) return;
    const std::string record = SecureMap_Record(ZQGetInt32(args, 0));
    if (record.empty()) return;
    RValue text{};
    ZQSetStringBytes(&text, record.data(), record.size());
    const int written = buffer->Write(eBuffer_Text, &text);
    FREE_RValue(&text);
    DS_ResultReal(result, written);
}

BUILTIN(F_DsMapSecureLoadBuffer) {
    DS_ResultReal(result, -1);
    IBuffer* buffer = GetIBuffer(ZQGetInt32(args, 0));
    if (buffer == nullptr || buffer->Size() < static_cast<int>(kSecureMapTagLength)) return;
    // The tag, then as many bytes as the buffer holds beyond a tag (fewer
    // when the read meets the buffer's end): the position moves past both.
    std::string record(static_cast<size_t>(buffer->Size()), '\0');
    const int tagRead = buffer->Read(record.data(), 1, kSecureMapTagLength);
    if (tagRead < static_cast<int>(kSecureMapTagLength)) return;
    const size_t rest = record.size() - kSecureMapTagLength;
    const int bodyRead = rest > 0 ? buffer->Read(record.data() + kSecureMapTagLength, 1, rest) : 0;
    record.resize(kSecureMapTagLength + static_cast<size_t>(bodyRead > 0 ? bodyRead : 0));
    DS_ResultReal(result, SecureMap_LoadRecord(record.data(), record.size()));
}
