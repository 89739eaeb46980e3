// Mixer sources and queues: defaults, parameter ranges, play states, offsets,
// queueing and unqueueing, the refusals that keep queue links whole, and
// deleted sources that come back by id without their old state.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "mixer/mixer_buffer.h"
#include "mixer/mixer_source.h"
#include "mixer_fixture.h"

namespace {

// Reads one integer parameter into a -99 preset, so a query that writes nothing shows up as -99
// rather than as a plausible 0. Any error the query raises stays pending for the test's next
// TakeError.
int SourceInt(unsigned id, int param) {
    int value = -99;
    alGetSourcei(id, param, &value);
    return value;
}

// Float counterpart of SourceInt with the same -99 preset. Callers compare its result exactly, so
// expected values must be representable floats such as 0.001f or 0.5f.
float SourceFloat(unsigned id, int param) {
    float value = -99;
    alGetSourcef(id, param, &value);
    return value;
}

} // namespace

TEST_F(MixerTest, NewSourceAnswersItsDefaults) {
    const unsigned id = NewSource();
    // A fresh fixture hands out ids from 1, so id 0 never names a source; the listener-mask check
    // in the play test relies on this.
    EXPECT_EQ(id, 1u);
    struct IntRow {
        int param, value;
    };
    // Each row pairs a parameter with what the integer getter should report. AL_MAX_DISTANCE is in
    // both tables: read through the integer getter, its FLT_MAX default is expected to come back
    // as INT32_MIN. A failing row prints its parameter in hex.
    for (const IntRow& row :
         {IntRow{AL_SOURCE_STATE, AL_INITIAL}, IntRow{AL_SOURCE_TYPE, AL_UNDETERMINED},
          IntRow{AL_DISTANCE_MODEL, AL_INVERSE_DISTANCE_CLAMPED}, IntRow{AL_BUFFER, 0}, IntRow{AL_LOOPING, 0},
          IntRow{AL_SOURCE_RELATIVE, 0}, IntRow{AL_BUFFERS_QUEUED, 0}, IntRow{AL_CONE_OUTER_ANGLE, 360},
          IntRow{AL_MAX_DISTANCE, INT32_MIN}, IntRow{AL_DOPPLER_FACTOR, 1}, IntRow{AL_BYTE_OFFSET, 0}})
        EXPECT_EQ(SourceInt(id, row.param), row.value) << std::hex << row.param;
    struct FloatRow {
        int param;
        float value;
    };
    // AL_DOPPLER_FACTOR is listed in both tables, so its default of 1 must read the same through
    // either getter.
    for (const FloatRow& row :
         {FloatRow{AL_PITCH, 1}, FloatRow{AL_GAIN, 1}, FloatRow{AL_MIN_GAIN, 0}, FloatRow{AL_MAX_GAIN, 1},
          FloatRow{AL_CONE_OUTER_GAIN, 0}, FloatRow{AL_REFERENCE_DISTANCE, 1},
          FloatRow{AL_MAX_DISTANCE, FLT_MAX}, FloatRow{AL_ROLLOFF_FACTOR, 1}, FloatRow{AL_DOPPLER_FACTOR, 1}})
        EXPECT_EQ(SourceFloat(id, row.param), row.value) << std::hex << row.param;
    // None of the twenty default reads may leave an error behind.
    EXPECT_EQ(TakeError(), AL_NO_ERROR);
    // A new source keeps listener mask 1 until play copies the context's mask into it.
    EXPECT_EQ(Context().FindSource(id)->listenerMask, 1u);
}

TEST_F(MixerTest, SourceParametersAreStoredOnlyWithinTheirRanges) {
    const unsigned id = NewSource();
    struct Row {
        const char* what;
        int param;
        float value;
        int error;
        float stored;
    };
    // All rows run in order on one source, so a refused row's stored value is whatever an earlier
    // row or the default left. The NaN pitch row expects 0.001 because the first row raised pitch
    // 0 to that least pitch, and the negative pitch refused in between kept it.
    const Row rows[] = {
        {"pitch 0 becomes the least pitch", AL_PITCH, 0.0f, AL_NO_ERROR, 0.001f},
        {"negative pitch", AL_PITCH, -1.0f, AL_INVALID_VALUE, 0.001f},
        {"NaN pitch", AL_PITCH, std::nanf(""), AL_INVALID_VALUE, 0.001f},
        {"gain above 1 is fine", AL_GAIN, 4.0f, AL_NO_ERROR, 4.0f},
        {"max gain above 1", AL_MAX_GAIN, 1.5f, AL_INVALID_VALUE, 1.0f},
        {"min gain", AL_MIN_GAIN, 0.8f, AL_NO_ERROR, 0.8f},
        {"cone angle over 360", AL_CONE_INNER_ANGLE, 361.0f, AL_INVALID_VALUE, 360.0f},
        {"cone outer gain", AL_CONE_OUTER_GAIN, 0.25f, AL_NO_ERROR, 0.25f},
        {"negative reference distance", AL_REFERENCE_DISTANCE, -1.0f, AL_INVALID_VALUE, 1.0f},
        {"infinite max distance", AL_MAX_DISTANCE, INFINITY, AL_INVALID_VALUE, FLT_MAX},
        {"doppler above 1", AL_DOPPLER_FACTOR, 1.5f, AL_INVALID_VALUE, 1.0f},
        {"doppler", AL_DOPPLER_FACTOR, 0.5f, AL_NO_ERROR, 0.5f},
        {"rolloff", AL_ROLLOFF_FACTOR, 2.0f, AL_NO_ERROR, 2.0f},
    };
    for (const Row& row : rows) {
        alSourcef(id, row.param, row.value);
        // The error is taken after every row, so one row's error cannot leak into the next.
        EXPECT_EQ(TakeError(), row.error) << row.what;
        EXPECT_EQ(SourceFloat(id, row.param), row.stored) << row.what;
    }
    alSourcef(id, 0x1234, 1.0f);
    EXPECT_EQ(TakeError(), AL_INVALID_ENUM);
    // Setters ignore an unknown id without raising an error, unlike the getters, which answer
    // AL_INVALID_NAME for the same id further down.
    alSourcef(99, AL_PITCH, -1.0f);
    EXPECT_EQ(TakeError(), AL_NO_ERROR) << "an unknown id is ignored silently";

    // Only 0 and 1 are taken for these two booleans; the refused 2 and -1 leave the 1 set just
    // before.
    alSourcei(id, AL_LOOPING, 1);
    alSourcei(id, AL_SOURCE_RELATIVE, 1);
    alSourcei(id, AL_LOOPING, 2);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    alSourcei(id, AL_SOURCE_RELATIVE, -1);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    EXPECT_EQ(SourceInt(id, AL_LOOPING), 1);
    EXPECT_EQ(SourceInt(id, AL_SOURCE_RELATIVE), 1);
    // The integer setter has no AL_PITCH; pitch is set only through alSourcef.
    alSourcei(id, AL_PITCH, 1);
    EXPECT_EQ(TakeError(), AL_INVALID_ENUM);

    // The three vectors land in location, velocity and direction, which are read straight off the
    // source struct.
    alSource3f(id, AL_POSITION, 1, 2, 3);
    alSource3f(id, AL_VELOCITY, 4, 5, 6);
    alSource3f(id, AL_DIRECTION, 0, 0, -1);
    const ALsource* s = Context().FindSource(id);
    EXPECT_EQ(s->location[1], 2.0f);
    EXPECT_EQ(s->velocity[2], 6.0f);
    EXPECT_EQ(s->direction[2], -1.0f);
    // AL_GAIN is a scalar, so the vector setter refuses it.
    alSource3f(id, AL_GAIN, 1, 1, 1);
    EXPECT_EQ(TakeError(), AL_INVALID_ENUM);

    // The 5 preset shows that each refused getter below writes nothing through its pointer.
    int value = 5;
    alGetSourcei(99, AL_LOOPING, &value);
    EXPECT_EQ(TakeError(), AL_INVALID_NAME);
    alGetSourcei(id, AL_PITCH, &value);
    EXPECT_EQ(TakeError(), AL_INVALID_ENUM);
    // AL_LOOPING has no float form. The cast only hands the float getter a pointer to the same
    // int, which must still hold 5 afterwards.
    alGetSourcef(id, AL_LOOPING, reinterpret_cast<float*>(&value));
    EXPECT_EQ(TakeError(), AL_INVALID_ENUM);
    EXPECT_EQ(value, 5);
    // A null destination is refused with AL_INVALID_VALUE.
    alGetSourcei(id, AL_LOOPING, nullptr);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
}

TEST_F(MixerTest, PlayPauseAndStopMoveTheStateAndStampTheStart) {
    const unsigned a = NewSource();
    const unsigned b = NewSource();
    // The context mask set here is what play copies into the source, replacing its default of 1.
    alcSetListenerMask(4);
    // Play stamps playTimestamp from this global, so the test can check an exact value.
    g_audioTimestamp = 123456;
    alSourcePlay(a);
    EXPECT_EQ(SourceInt(a, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(Context().FindSource(a)->listenerMask, 4u);
    EXPECT_EQ(Context().FindSource(a)->playTimestamp, 123456);
    // A per-source mask set after play overrides the mask that play copied from the context.
    alSourceSetListenerMask(a, 2);
    EXPECT_EQ(Context().FindSource(a)->listenerMask, 2u);
    alSourcePause(a);
    EXPECT_EQ(SourceInt(a, AL_SOURCE_STATE), AL_PAUSED);
    alSourceStop(a);
    EXPECT_EQ(SourceInt(a, AL_SOURCE_STATE), AL_STOPPED);

    // One unknown id starts none of them.
    const unsigned with_unknown[3] = {a, 99, b};
    // Every id is checked before any source starts. The 99 in the middle fails the whole call, so
    // b, listed after it, stays AL_INITIAL.
    alSourcePlayv(3, with_unknown);
    EXPECT_EQ(TakeError(), AL_INVALID_NAME);
    EXPECT_EQ(SourceInt(b, AL_SOURCE_STATE), AL_INITIAL);
    g_audioTimestamp = 777;
    const unsigned both[2] = {a, b};
    // With both ids known, b starts and takes the timestamp in force at this call: 777, not the
    // 123456 from the first play.
    alSourcePlayv(2, both);
    EXPECT_EQ(SourceInt(b, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(Context().FindSource(b)->playTimestamp, 777);
    // The timestamp is a global, so it goes back to 0 to keep later tests from inheriting 777.
    g_audioTimestamp = 0;

    // Each of the three state calls answers AL_INVALID_NAME for an unknown id.
    for (auto call : {alSourcePlay, alSourcePause, alSourceStop}) {
        call(99);
        EXPECT_EQ(TakeError(), AL_INVALID_NAME);
    }
    alSourceSetListenerMask(0, 1);
    EXPECT_EQ(TakeError(), AL_INVALID_NAME);
}

TEST_F(MixerTest, OffsetsMoveThePositionAndReadZeroUnlessPlayingOrPaused) {
    const unsigned id = NewSource();
    // Seconds are turned into samples by the buffer's rate, and with no buffer there is no rate to
    // convert by.
    alSourcef(id, AL_SEC_OFFSET, 1.0f);
    EXPECT_EQ(TakeError(), AL_INVALID_OPERATION) << "seconds need a buffer's rate";
    const unsigned buffer = NewMono16Buffer(44100); // 22050 Hz, two seconds
    alSourcei(id, AL_BUFFER, static_cast<int>(buffer));
    alSourcef(id, AL_SEC_OFFSET, 0.5f);
    // 0.5 s at 22050 Hz gives 0.5 × 22050 = 11025 samples. The value is stored in position at
    // once, even though the source is still initial.
    EXPECT_EQ(Context().FindSource(id)->position, 11025u);
    EXPECT_EQ(SourceInt(id, AL_SAMPLE_OFFSET), 0) << "stopped sources read 0";
    alSourcePlay(id);
    // Play keeps a position set beforehand rather than rewinding. The seconds then read back as
    // 11025 / 22050 = 0.5.
    EXPECT_EQ(SourceInt(id, AL_SAMPLE_OFFSET), 11025);
    EXPECT_EQ(SourceFloat(id, AL_SEC_OFFSET), 0.5f);
    // Fractional sample offsets are truncated, so 300.7 is stored as 300, which the paused source
    // then reports.
    alSourcef(id, AL_SAMPLE_OFFSET, 300.7f);
    alSourcePause(id);
    EXPECT_EQ(SourceFloat(id, AL_SAMPLE_OFFSET), 300.0f);
    alSourcef(id, AL_BYTE_OFFSET, 8.0f);
    EXPECT_EQ(SourceInt(id, AL_SAMPLE_OFFSET), 300) << "byte offsets change nothing";
    alSourcef(id, AL_SAMPLE_OFFSET, -1.0f);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    // An offset beyond what the 32-bit position can hold is clamped to UINT32_MAX rather than
    // wrapping.
    alSourcef(id, AL_SAMPLE_OFFSET, 1e20f);
    EXPECT_EQ(Context().FindSource(id)->position, UINT32_MAX) << "huge offsets saturate";

    // AL_BUFFER only while stopped or initial.
    alSourcePlay(id);
    // Changing the buffer of a playing source is refused. The held buffer stays attached, and it
    // reads as id 1 because it was the first buffer made in this test.
    alSourcei(id, AL_BUFFER, 0);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    EXPECT_EQ(SourceInt(id, AL_BUFFER), 1);
    alSourceStop(id);
    // Once the source is stopped, buffer 0 detaches the buffer and also resets the position to 0.
    alSourcei(id, AL_BUFFER, 0);
    EXPECT_EQ(SourceInt(id, AL_BUFFER), 0);
    EXPECT_EQ(Context().FindSource(id)->position, 0u);
}

TEST_F(MixerTest, QueuedBuffersPlayInOrderAndComeOffOnlyOncePlayed) {
    const unsigned id = NewSource();
    const unsigned abc[3] = {NewMono16Buffer(4), NewMono16Buffer(4), NewMono16Buffer(4)};
    const unsigned with_skips[5] = {abc[0], 0, abc[1], 99, abc[2]};
    // Ids 0 and 99 are skipped without an error, so exactly the three real buffers are queued, in
    // call order.
    alSourceQueueBuffers(id, 5, with_skips);
    EXPECT_EQ(TakeError(), AL_NO_ERROR);
    ALsource* s = Context().FindSource(id);
    // The first queued buffer becomes current, and AL_BUFFER reports its id.
    EXPECT_EQ(s->currentBuffer, Context().FindBuffer(abc[0]));
    EXPECT_EQ(SourceInt(id, AL_BUFFERS_QUEUED), 3);
    EXPECT_EQ(SourceInt(id, AL_BUFFER), 1);

    // The processed count and current buffer are set by hand, which reaches the state after one
    // buffer without any mixing.
    s->processedCount = 1; // as the mixer leaves it after the first buffer
    s->currentBuffer = Context().FindBuffer(abc[1]);
    unsigned out[3] = {};
    // Only processed buffers may come off. Asking for 2 when 1 is processed is refused as a whole,
    // and all 3 buffers stay queued.
    alSourceUnqueueBuffers(id, 2, out);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    EXPECT_EQ(SourceInt(id, AL_BUFFERS_QUEUED), 3);
    // The one processed buffer comes off the head of the queue; the current buffer is untouched.
    alSourceUnqueueBuffers(id, 1, out);
    EXPECT_EQ(out[0], abc[0]);
    EXPECT_EQ(s->currentBuffer, Context().FindBuffer(abc[1]));

    alSourcef(id, AL_SAMPLE_OFFSET, 2.0f);
    // Stopping marks every buffer still queued as processed, here abc[1] and abc[2]. The position
    // set just before stays on the source.
    alSourceStop(id);
    EXPECT_EQ(SourceInt(id, AL_BUFFERS_PROCESSED), 2);
    EXPECT_EQ(SourceInt(id, AL_SAMPLE_OFFSET), 0);
    EXPECT_EQ(s->position, 2u) << "stopping keeps the position";
    // Taking off the last two empties the queue completely: no current buffer, null head and tail,
    // and the removed tail's back link cleared.
    alSourceUnqueueBuffers(id, 2, out);
    EXPECT_EQ(out[0], abc[1]);
    EXPECT_EQ(out[1], abc[2]);
    EXPECT_EQ(s->currentBuffer, nullptr);
    EXPECT_EQ(s->queueHead, nullptr);
    EXPECT_EQ(s->queueTail, nullptr);
    EXPECT_EQ(SourceInt(id, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(SourceInt(id, AL_BUFFERS_PROCESSED), 0);
    EXPECT_EQ(Context().FindBuffer(abc[2])->queuePrev, nullptr);

    // An empty queue has nothing processed, so even a single buffer is refused.
    alSourceUnqueueBuffers(id, 1, out);
    EXPECT_EQ(TakeError(), AL_INVALID_VALUE);
    // Queueing onto an unknown source is an AL_INVALID_NAME, unlike the silent setters.
    alSourceQueueBuffers(99, 1, abc);
    EXPECT_EQ(TakeError(), AL_INVALID_NAME);
}

// Queue links live in the buffers, so a buffer can be in one queue once; the
// mixer reads a queue with one sample format. Each refusal queues nothing.
TEST_F(MixerTest, QueueingRefusesBuffersAlreadyQueuedOrOfAnotherFormat) {
    const unsigned first = NewSource();
    const unsigned second = NewSource();
    const unsigned mono = NewMono16Buffer(4);
    const unsigned mono2 = NewMono16Buffer(4);
    const unsigned stereo = NewBuffer();
    const int16_t frames[4] = {};
    // The four int16 values make 8 bytes, which is two stereo 16-bit frames at 22050 Hz. That is
    // enough to give this buffer a stereo format.
    alBufferData(stereo, AL_FORMAT_STEREO16, frames, 8, 22050);
    // Left without data for the final accepted call.
    const unsigned empty = NewBuffer();
    // first now holds mono, so its queue has a mono format for the rows to clash with.
    alSourceQueueBuffers(first, 1, &mono);

    struct Row {
        const char* what;
        unsigned source;
        std::vector<unsigned> ids;
    };
    // Some rows are partly valid, such as mono2 in the first row, yet the whole call is refused.
    // After every row the counts stay at 1 and 0 and mono's next link stays null.
    const Row rows[] = {
        {"queued on another source", second, {mono2, mono}},
        {"queued here already", first, {mono}},
        {"twice in one call", second, {mono2, mono2}},
        {"a format unlike the queue's", first, {mono2, stereo}},
        {"formats unlike each other", second, {stereo, mono2}},
    };
    for (const Row& row : rows) {
        alSourceQueueBuffers(row.source, static_cast<int>(row.ids.size()), row.ids.data());
        EXPECT_EQ(TakeError(), AL_INVALID_OPERATION) << row.what;
        EXPECT_EQ(SourceInt(first, AL_BUFFERS_QUEUED), 1) << row.what;
        EXPECT_EQ(SourceInt(second, AL_BUFFERS_QUEUED), 0) << row.what;
        EXPECT_EQ(Context().FindBuffer(mono)->queueNext, nullptr) << row.what;
    }
    // A buffer never given data carries no format; the mixer skips it.
    const unsigned fits[2] = {empty, mono2};
    // With the empty buffer accepted, mono2 joins the mono queue, giving 1 + 2 = 3 queued.
    alSourceQueueBuffers(first, 2, fits);
    EXPECT_EQ(TakeError(), AL_NO_ERROR);
    EXPECT_EQ(SourceInt(first, AL_BUFFERS_QUEUED), 3);
    // second's queue is empty, so stereo sets its format without a clash.
    alSourceQueueBuffers(second, 1, &stereo);
    EXPECT_EQ(TakeError(), AL_NO_ERROR);
}

// A deleted source comes back by id with its parameters, but stopped and
// holding no buffer: it never plays again by itself, and the buffers it held
// can be deleted while it waits.
TEST_F(MixerTest, DeletedSourceComesBackByIdWithItsParametersButNoBuffers) {
    unsigned ids[5] = {};
    // A fresh fixture gives ids 1 to 5. The assert on the last one keeps the later expectations on
    // 5 and 6 meaningful.
    alGenSources(5, ids);
    const unsigned five = ids[4];
    ASSERT_EQ(five, 5u);
    const unsigned buffers[2] = {NewMono16Buffer(4), NewMono16Buffer(4)};
    // The source gets buffers, parameters, an offset and a playing state before deletion, so the
    // revived source can show which of them survive.
    alSourceQueueBuffers(five, 2, buffers);
    alSourcef(five, AL_GAIN, 0.3f);
    alSourcei(five, AL_LOOPING, 1);
    alSourcef(five, AL_SAMPLE_OFFSET, 3.0f);
    alSourcePlay(five);
    alDeleteSources(1, &five);

    EXPECT_EQ(Context().FindSource(five), nullptr);
    alSourcePlay(five);
    EXPECT_EQ(TakeError(), AL_INVALID_NAME) << "a deleted id names nothing";
    // A setter on a deleted id is ignored, so this 0.9 never reaches the stored state; the revived
    // source still reads 0.3.
    alSourcef(five, AL_GAIN, 0.9f);
    // The deleted source no longer holds these buffers, so deleting them raises no error. The
    // check after this call covers both it and the setter above.
    alDeleteBuffers(2, buffers);
    EXPECT_EQ(TakeError(), AL_NO_ERROR);
    EXPECT_EQ(alIsBuffer(buffers[0]), 0);

    unsigned again = 0;
    // Generating one source hands back the freed id 5 rather than a new 6.
    alGenSources(1, &again);
    EXPECT_EQ(again, 5u);
    EXPECT_EQ(SourceFloat(again, AL_GAIN), 0.3f);
    EXPECT_EQ(SourceInt(again, AL_LOOPING), 1);
    // Parameters survive, but the revived source is stopped, not playing. It has no buffer, an
    // empty queue and position 0 in place of the 3 set before deletion.
    EXPECT_EQ(SourceInt(again, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(SourceInt(again, AL_BUFFER), 0);
    EXPECT_EQ(SourceInt(again, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(Context().FindSource(again)->position, 0u);
    EXPECT_EQ(Context().sourceTail, Context().FindSource(again))
        << "reused sources go to the end of the list";
    // With the free list empty again, the next source gets a fresh id.
    EXPECT_EQ(NewSource(), 6u);

    // Deleting several, unknown ids among them: the free list hands back the
    // latest deleted first.
    const unsigned some[3] = {2, 42, 4};
    // The unknown 42 is skipped without an error while 2 and 4 are freed.
    alDeleteSources(3, some);
    EXPECT_EQ(TakeError(), AL_NO_ERROR);
    // 4 was freed after 2, so it comes back first.
    alGenSources(2, ids);
    EXPECT_EQ(ids[0], 4u);
    EXPECT_EQ(ids[1], 2u);
}

TEST_F(MixerTest, DistanceModelTakesNoneAndTheSixModelsOnly) {
    // AL_NONE and each listed model are stored in the context exactly as given.
    for (int model : {AL_NONE, AL_INVERSE_DISTANCE, AL_EXPONENT_DISTANCE_CLAMPED, AL_LINEAR_DISTANCE}) {
        alDistanceModel(model);
        EXPECT_EQ(Context().distanceModel, model);
    }
    // Values outside the accepted set are refused. The model stays the last accepted one,
    // AL_LINEAR_DISTANCE from the loop above.
    for (int model : {1, 0xD000, 0xD007}) {
        alDistanceModel(model);
        EXPECT_EQ(TakeError(), AL_INVALID_VALUE) << std::hex << model;
        EXPECT_EQ(Context().distanceModel, AL_LINEAR_DISTANCE);
    }
}
