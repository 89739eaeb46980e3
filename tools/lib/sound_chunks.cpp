// Layouts of the sound chunks and group files (see sound_chunks.h).
#include "sound_chunks.h"

#include "header_chunk.h"
#include "options_chunk.h"

namespace wad {

namespace {

// Appends `v` in little-endian order, low byte first: 0x11223344 becomes 44 33 22 11.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Low byte, then high byte, in the same little-endian order as Put32: 1 becomes 01 00.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Byte by byte: GCC 12 warns falsely about a four-byte range insert here.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    // Copies exactly four characters and no terminator, so `tag` must have at least four readable
    // bytes.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// Each string slot takes one word: a present string goes through Chunk::String, and an absent one
// writes 0 in its place.
void OptionalString(Chunk& c, const std::optional<std::string>& text) {
    if (text)
        c.String(*text);
    else
        c.U32(0);
}

} // namespace

Chunk& WriteSounds(GameDataWriter& writer, const std::vector<std::optional<SoundFields>>& sounds,
                   const std::string& labelPrefix) {
    // Layout: the count, one word per index, then the records in index order. Offset refers to a
    // label that Label places later, which is why the whole table can be written before any
    // record.
    Chunk& c = writer.AddChunk("SOND");
    // The count includes empty indices: {A, none, B} writes 3, then an offset, 0 and an offset.
    c.U32(static_cast<uint32_t>(sounds.size()));
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (sounds[i])
            c.Offset(labelPrefix + "." + std::to_string(i));
        else
            c.U32(0);
    }
    for (size_t i = 0; i < sounds.size(); ++i) {
        // An empty index gets neither a record nor a label, which matches its 0 in the table.
        if (!sounds[i]) continue;
        const SoundFields& s = *sounds[i];
        c.Label(labelPrefix + "." + std::to_string(i));
        OptionalString(c, s.name);
        c.S32(s.kind);
        OptionalString(c, s.extension);
        OptionalString(c, s.fileName);
        // A set `preload` overrides the group: preload false with group 5 writes 0, and no preload
        // with group 5 writes 5.
        const int32_t word7 = s.preload ? (*s.preload ? 1 : 0) : s.group;
        // These five words follow the name, kind, extension and file name, which makes the nine
        // words of a record.
        c.S32(s.effects).F32(s.gain).F32(s.pan).S32(word7).S32(s.audioIndex);
    }
    return c;
}

SoundFields LegacySound(const std::string& name, int32_t kind, const std::string& fileName,
                        int32_t audioIndex, bool preload) {
    SoundFields f;
    f.name = name;
    f.kind = kind;
    // rfind takes the last dot and keeps it: "boom.wav" gives ".wav" and "a.b.ogg" gives ".ogg".
    // With no dot the extension stays empty and is written as 0.
    const size_t dot = fileName.rfind('.');
    if (dot != std::string::npos) f.extension = fileName.substr(dot);
    f.fileName = fileName;
    f.audioIndex = audioIndex;
    f.preload = preload;
    return f;
}

std::vector<uint8_t> BuildLegacySoundFile(const std::vector<std::optional<SoundFields>>& sounds,
                                          const std::vector<std::optional<std::vector<uint8_t>>>& entries) {
    GameDataWriter writer;
    WriteHeader(writer, HeaderFields{});
    OptionFields options;
    // Only this option is changed; every other option keeps its default.
    options.newAudio = false;
    WriteOptions(writer, options);
    // The chunks are added in the order header, options, "SOND", "AUDO".
    WriteSounds(writer, sounds);
    WriteAudioData(writer, entries);
    return writer.Build();
}

Chunk& WriteAudioGroups(GameDataWriter& writer, const std::vector<std::optional<std::string>>& names,
                        const std::string& labelPrefix) {
    Chunk& c = writer.AddChunk("AGRP");
    c.U32(static_cast<uint32_t>(names.size()));
    // Unlike "SOND" and "AUDO", every index gets an offset, even one without a name. That record
    // then holds a single 0 word.
    for (size_t i = 0; i < names.size(); ++i) c.Offset(labelPrefix + "." + std::to_string(i));
    for (size_t i = 0; i < names.size(); ++i) {
        c.Label(labelPrefix + "." + std::to_string(i));
        OptionalString(c, names[i]);
    }
    return c;
}

Chunk& WriteAudioData(GameDataWriter& writer, const std::vector<std::optional<std::vector<uint8_t>>>& entries,
                      const std::string& labelPrefix) {
    Chunk& c = writer.AddChunk("AUDO");
    c.U32(static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i])
            c.Offset(labelPrefix + "." + std::to_string(i));
        else
            c.U32(0);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) continue;
        c.Label(labelPrefix + "." + std::to_string(i));
        // Each entry is a byte-count word followed by the bytes.
        c.U32(static_cast<uint32_t>(entries[i]->size())).Raw(entries[i]->data(), entries[i]->size());
        // Pads each entry to a multiple of four. The outer % 4 turns 4 into 0: 5 bytes get 3 zeros
        // and 8 bytes get none.
        c.Zeros((4 - entries[i]->size() % 4) % 4);
    }
    return c;
}

std::vector<uint8_t> BuildAudioGroupFile(const std::vector<std::optional<std::vector<uint8_t>>>& entries) {
    // 16 bytes: the "FORM" tag, its length, the "AUDO" tag and its length. Offsets count from the
    // file's first byte, so they include these bytes.
    constexpr size_t kHeader = 16;
    std::vector<uint8_t> payload;
    Put32(payload, static_cast<uint32_t>(entries.size()));
    // The first body follows the count and the offset table. With 3 entries, 16 + 4 + 12 = 32.
    size_t at = kHeader + 4 + 4 * entries.size();
    std::vector<uint8_t> bodies;
    for (const auto& e : entries) {
        if (!e) {
            Put32(payload, 0);
            continue;
        }
        // The bodies already written come before this one. If the first entry has 5 bytes at 32,
        // it takes 4 + 5 + 3 = 12 bytes, so the next entry lands at 44.
        Put32(payload, static_cast<uint32_t>(at + bodies.size()));
        Put32(bodies, static_cast<uint32_t>(e->size()));
        bodies.insert(bodies.end(), e->begin(), e->end());
        bodies.resize(bodies.size() + (4 - e->size() % 4) % 4, 0);
    }
    payload.insert(payload.end(), bodies.begin(), bodies.end());
    std::vector<uint8_t> file;
    PutTag(file, "FORM");
    // The "FORM" length covers the "AUDO" tag and its length word plus the payload.
    Put32(file, static_cast<uint32_t>(8 + payload.size()));
    PutTag(file, "AUDO");
    Put32(file, static_cast<uint32_t>(payload.size()));
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

std::vector<uint8_t> WavImage(int channels, int bitsPerSample, int rate,
                              const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // The RIFF size is the file length minus the 8 bytes of "RIFF" and this word. The header is 44
    // bytes, so the size is 36 plus the samples.
    Put32(out, static_cast<uint32_t>(36 + samples.size()));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    // The fmt body is 16 bytes long, and format 1 means PCM.
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    // The byte rate is rate × block size: 44100 Hz stereo at 16 bits gives 176400, with a block of
    // 4 bytes.
    Put32(out, static_cast<uint32_t>(rate * channels * bitsPerSample / 8));
    Put16(out, static_cast<uint16_t>(channels * bitsPerSample / 8));
    Put16(out, static_cast<uint16_t>(bitsPerSample));
    PutTag(out, "data");
    Put32(out, static_cast<uint32_t>(samples.size()));
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

std::vector<uint8_t> AuImage(int encoding, int channels, int rate, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> out;
    PutTag(out, ".snd");
    // Five header words follow the tag. The first, 24, is the data offset: six 4-byte words
    // including ".snd".
    for (uint32_t word : {24u, static_cast<uint32_t>(samples.size()), static_cast<uint32_t>(encoding),
                          static_cast<uint32_t>(rate), static_cast<uint32_t>(channels)})
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(word >> shift));
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

std::vector<uint8_t> WavImage16(int rate, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    // Each sample is split low byte first: -2 becomes FE FF.
    for (int16_t s : samples) Put16(bytes, static_cast<uint16_t>(s));
    return WavImage(1, 16, rate, bytes);
}

} // namespace wad
