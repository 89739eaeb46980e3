// Mixer buffers and the format table: data in every accepted format, refused
// data that leaves the buffer as it was, the copying and the no-copy paths,
// queries, debug names, and deletion that never frees a buffer a source holds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mixer/mixer_buffer.h"
#include "mixer/mixer_formats.h"
#include "mixer/mixer_source.h"
#include "mixer_fixture.h"

namespace {

// Starts from -99 so that a query which writes nothing can be told apart from one that writes a
// real 0; every refused query below therefore reads back -99.
int BufferInt(unsigned id, int param) {
    int value = -99;
    alGetBufferi(id, param, &value);
    return value;
}

} // namespace

// Frame size is channels times bytes per sample, e.g. stereo 16-bit 2 × 2 = 4. For the formats
// with more than two channels, channels and sample size are still described but the frame size is
// 0, and it is that 0 that separates what a buffer can hold from what the table merely knows.
// Unknown values, 0 and 0x1104 here, answer 0 in all three columns.
TEST(MixerFormats, DescribeEveryKnownFormatAndAcceptOnlyMonoAndStereo) {
    struct Row {
        int format, channels, bytes, frameSize;
    };
    const Row rows[] = {
        {AL_FORMAT_MONO8, 1, 1, 1},
        {AL_FORMAT_MONO16, 1, 2, 2},
        {AL_FORMAT_STEREO8, 2, 1, 2},
        {AL_FORMAT_STEREO16, 2, 2, 4},
        {AL_FORMAT_MONO_FLOAT32, 1, 4, 4},
        {AL_FORMAT_STEREO_FLOAT32, 2, 4, 8},
        {AL_FORMAT_MONO_DOUBLE_EXT, 1, 8, 8},
        {AL_FORMAT_STEREO_DOUBLE_EXT, 2, 8, 16},
        {AL_FORMAT_QUAD32, 4, 4, 0},
        {AL_FORMAT_51CHN16, 6, 2, 0},
        {AL_FORMAT_61CHN8, 7, 1, 0},
        {AL_FORMAT_71CHN32, 8, 4, 0},
        {AL_FORMAT_QUAD16_LOKI, 4, 2, 0},
        {0, 0, 0, 0},
        {0x1104, 0, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(channelsFromFormat(row.format), row.channels) << std::hex << row.format;
        EXPECT_EQ(bytesFromFormat(row.format), row.bytes) << std::hex << row.format;
        EXPECT_EQ(bufferFrameSizeFromFormat(row.format), row.frameSize) << std::hex << row.format;
    }
}

// New ids count up from 1 in the context, and a fresh buffer has no frames and no samples.
// alIsBuffer answers 0 both for id 0 and for the id just past the last one made.
TEST_F(MixerTest, BuffersTakeIdsFromOneAndStartEmpty) {
    unsigned ids[3] = {};
    alGenBuffers(3, ids);
    EXPECT_EQ(std::vector<unsigned>(ids, ids + 3), (std::vector<unsigned>{1, 2, 3}));
    const ALbuffer* first = Context().FindBuffer(1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->debugName, "test");
    EXPECT_EQ(first->frameCount, 0u);
    EXPECT_EQ(first->samples, nullptr);
    EXPECT_EQ(alIsBuffer(2), 1);
    EXPECT_EQ(alIsBuffer(0), 0);
    EXPECT_EQ(alIsBuffer(4), 0);

    alBufferDebugName(2, "music.ogg");
    alBufferDebugName(2, "impact.wav"); // the earlier copy is freed
    // Id 0 names no buffer, so this call must change nothing, including buffer 2's name.
    alBufferDebugName(0, "nothing");
    EXPECT_STREQ(Context().FindBuffer(2)->debugName, "impact.wav");

    // A refused count must not advance the context's id counter: it stays at 4, the id the next
    // buffer would take.
    alGenBuffers(-1, ids);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    EXPECT_EQ(Context().nextBufferId, 4);
}

// Frames are size divided by the frame size, e.g. 88200 bytes of mono 16-bit are 88200 / 2 = 44100
// frames, 6 bytes of stereo 8-bit are 3, and 16 bytes of stereo float are 16 / 8 = 2. AL_BITS is
// the sample size in bits and AL_SIZE the byte count as given.
TEST_F(MixerTest, BufferDataInEveryAcceptedFormatAnswersItsShape) {
    struct Row {
        int format, size, bits, channels, frames;
    };
    const Row rows[] = {
        {AL_FORMAT_MONO8, 7, 8, 1, 7},          {AL_FORMAT_MONO16, 88200, 16, 1, 44100},
        {AL_FORMAT_STEREO8, 6, 8, 2, 3},        {AL_FORMAT_STEREO16, 8, 16, 2, 2},
        {AL_FORMAT_MONO_FLOAT32, 12, 32, 1, 3}, {AL_FORMAT_STEREO_FLOAT32, 16, 32, 2, 2},
    };
    // One 88200-byte block serves every row, since each call reads only its first size bytes.
    std::vector<unsigned char> bytes(88200, 0x80);
    for (const Row& row : rows) {
        const unsigned id = NewBuffer();
        alBufferData(id, row.format, bytes.data(), row.size, 44100);
        EXPECT_EQ(TakeError(), AL_NO_ERROR) << std::hex << row.format;
        EXPECT_EQ(BufferInt(id, AL_FREQUENCY), 44100);
        EXPECT_EQ(BufferInt(id, AL_BITS), row.bits) << std::hex << row.format;
        EXPECT_EQ(BufferInt(id, AL_CHANNELS), row.channels) << std::hex << row.format;
        EXPECT_EQ(BufferInt(id, AL_SIZE), row.size) << std::hex << row.format;
        EXPECT_EQ(Context().FindBuffer(id)->frameCount, static_cast<uint32_t>(row.frames))
            << std::hex << row.format;
    }
}

// Each refusal leaves the buffer's earlier data in place.
TEST_F(MixerTest, RefusedBufferDataLeavesTheBufferAsItWas) {
    // Two stereo 16-bit frames at 22050 Hz: the state that every refused call below must leave
    // untouched.
    const unsigned id = NewBuffer();
    const int16_t earlier[4] = {1, 2, 3, 4};
    alBufferData(id, AL_FORMAT_STEREO16, earlier, 8, 22050);
    const int16_t data[8] = {};
    struct Row {
        const char* what;
        unsigned id;
        int format;
        const void* data;
        int size;
        int error;
        // Rows name a rate only when the rate is the thing refused; all others use 48000.
        int rate = 48000;
    };
    const Row rows[] = {
        {"size not a whole stereo frame", id, AL_FORMAT_STEREO16, data, 6, AL_INVALID_VALUE},
        {"odd 16-bit length", id, AL_FORMAT_MONO16, data, 3, AL_INVALID_VALUE},
        {"no bytes", id, AL_FORMAT_MONO16, data, 0, AL_INVALID_VALUE},
        {"negative length", id, AL_FORMAT_MONO16, data, -4, AL_INVALID_VALUE},
        {"size checked before format", id, 0x1234, data, 0, AL_INVALID_VALUE},
        {"multichannel format", id, AL_FORMAT_QUAD16, data, 8, AL_INVALID_ENUM},
        {"unknown format", id, 0, data, 8, AL_INVALID_ENUM},
        {"no data", id, AL_FORMAT_MONO16, nullptr, 8, AL_INVALID_VALUE},
        {"no such buffer", 99, AL_FORMAT_MONO16, data, 8, AL_INVALID_NAME},
        {"id 0", 0, AL_FORMAT_MONO16, data, 8, AL_INVALID_NAME},
        // Described formats and rates the mixer cannot play.
        {"double samples", id, AL_FORMAT_MONO_DOUBLE_EXT, data, 8, AL_INVALID_VALUE},
        {"stereo double samples", id, AL_FORMAT_STEREO_DOUBLE_EXT, data, 16, AL_INVALID_VALUE},
        {"rate 0", id, AL_FORMAT_MONO16, data, 8, AL_INVALID_VALUE, 0},
        {"negative rate", id, AL_FORMAT_MONO16, data, 8, AL_INVALID_VALUE, -44100},
    };
    // Each row goes through both the copying and the no-copy entry points, which must refuse with
    // the same error. The order of checks shows in the rows: the size is checked before the format
    // (format 0x1234 with size 0 gives AL_INVALID_VALUE), and an unknown id gives AL_INVALID_NAME
    // even with valid data.
    for (const Row& row : rows) {
        alBufferData(row.id, row.format, row.data, row.size, row.rate);
        EXPECT_EQ(TakeError(), row.error) << row.what;
        alBufferDataNoCopy(row.id, row.format, row.data, row.size, row.rate);
        EXPECT_EQ(TakeError(), row.error) << row.what << " (no copy)";
        const ALbuffer* buffer = Context().FindBuffer(id);
        EXPECT_EQ(buffer->format, AL_FORMAT_STEREO16) << row.what;
        EXPECT_EQ(buffer->frequency, 22050) << row.what;
        EXPECT_EQ(buffer->frameCount, 2u) << row.what;
        EXPECT_EQ(std::memcmp(buffer->samples, earlier, 8), 0) << row.what;
    }
}

// The public call copies (freealut frees its samples right after it); the
// runtime's own path keeps the caller's bytes, so changing them changes what
// is played.
TEST_F(MixerTest, BufferDataCopiesAndTheNoCopyPathKeepsTheCallersBytes) {
    // 44100 samples of 2 bytes each give the 88200 bytes passed below.
    std::vector<int16_t> samples(44100, 100);
    const unsigned copied = NewBuffer();
    const unsigned kept = NewBuffer();
    alBufferData(copied, AL_FORMAT_MONO16, samples.data(), 88200, 44100);
    alBufferDataNoCopy(kept, AL_FORMAT_MONO16, samples.data(), 88200, 44100);
    // The change comes after both calls, so only the buffer that kept the caller's pointer sees
    // -5.
    samples[0] = -5;
    const ALbuffer* a = Context().FindBuffer(copied);
    const ALbuffer* b = Context().FindBuffer(kept);
    EXPECT_NE(a->samples, samples.data());
    EXPECT_EQ(static_cast<const int16_t*>(a->samples)[0], 100);
    EXPECT_EQ(b->samples, samples.data());
    EXPECT_EQ(static_cast<const int16_t*>(b->samples)[0], -5);
    EXPECT_EQ(b->frameCount, 44100u);

    // New data replaces (and frees) the earlier copy; a no-copy refill drops it too.
    alBufferData(copied, AL_FORMAT_MONO8, samples.data(), 5, 8000);
    alBufferDataNoCopy(copied, AL_FORMAT_MONO8, samples.data(), 5, 8000);
    // a still points at the same buffer record; after the no-copy refill its samples are the
    // caller's bytes again, not the freed copy.
    EXPECT_EQ(a->samples, samples.data());
}

// The order shows in the first two calls: with a null output, an unknown id still reports
// AL_INVALID_VALUE; with an output, the same id reports AL_INVALID_NAME. A parameter the query
// does not know is checked last, giving AL_INVALID_ENUM.
TEST_F(MixerTest, BufferQueriesCheckTheOutputThenTheNameThenTheParameter) {
    const unsigned id = NewMono16Buffer(4);
    alGetBufferi(99, AL_SIZE, nullptr);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    EXPECT_EQ(BufferInt(99, AL_SIZE), -99);
    EXPECT_EQ(TakeError(), AL_INVALID_NAME);
    EXPECT_EQ(BufferInt(0, AL_SIZE), -99);
    EXPECT_EQ(TakeError(), AL_INVALID_NAME);
    EXPECT_EQ(BufferInt(id, 0x2005), -99);
    EXPECT_EQ(TakeError(), AL_INVALID_ENUM);
    EXPECT_EQ(BufferInt(NewBuffer(), AL_BITS), 0) << "a buffer without data has no format";
}

// The five buffers made here take ids 1 to 5. Deleting {5, 99} drops 5, ignores 99 and raises no
// error. Counts of 0, or negative counts with a null list, are also not errors.
TEST_F(MixerTest, DeletingBuffersIgnoresUnknownIdsAndNeverFreesOneASourceHolds) {
    for (int i = 0; i < 5; ++i) NewMono16Buffer(4);
    const unsigned five_and_missing[2] = {5, 99};
    alDeleteBuffers(2, five_and_missing);
    EXPECT_EQ(TakeError(), AL_NO_ERROR);
    EXPECT_EQ(alIsBuffer(5), 0);
    alDeleteBuffers(0, five_and_missing);
    alDeleteBuffers(-3, nullptr);
    EXPECT_EQ(TakeError(), AL_NO_ERROR);

    // Buffer 1 is a source's current buffer, 2 sits in a queue: deleting
    // either refuses the whole call, 3 included.
    const unsigned source = NewSource();
    alSourcei(source, AL_BUFFER, 1);
    const unsigned queued = 2;
    const unsigned other = NewSource();
    alSourceQueueBuffers(other, 1, &queued);
    // Each pair holds one free buffer (3) and one held one; the call is refused as a whole, so 3
    // survives alongside the held buffer.
    for (const unsigned held : {1u, 2u}) {
        const unsigned ids[2] = {3, held};
        alDeleteBuffers(2, ids);
        EXPECT_EQ(TakeError(), AL_INVALID_OPERATION) << held;
        EXPECT_EQ(alIsBuffer(held), 1);
        EXPECT_EQ(alIsBuffer(3), 1);
    }

    // Once let go they can go, and the list stays whole around them.
    alSourcei(source, AL_BUFFER, 0);
    // The queued source is stopped before its one buffer is unqueued, so that all three buffers
    // are let go before the delete.
    alSourceStop(other);
    unsigned back = 0;
    alSourceUnqueueBuffers(other, 1, &back);
    const unsigned all[3] = {1, 2, 3};
    alDeleteBuffers(3, all);
    EXPECT_EQ(TakeError(), AL_NO_ERROR);
    // With 5 already gone and 1 to 3 deleted, buffer 4 is the only one left, so the list's head
    // and tail must both be it.
    EXPECT_EQ(Context().bufferHead, Context().FindBuffer(4));
    EXPECT_EQ(Context().bufferTail, Context().FindBuffer(4));
    // The next buffer takes 6, not the freed 5: the counter only moves forward.
    EXPECT_EQ(NewBuffer(), 6u) << "ids are not reused";
}
