// The mixer fixture and the lookup for the freealut test.
#include "mixer_fixture.h"

#include <vector>

#include "mixer/mixer_buffer.h"
#include "mixer_lookup.h"

// Both timestamps are zeroed before each test, since the mix tests set them to delay a start; the
// device opens with a null name and its context is made current so every AL call that follows acts
// on it.
void MixerTest::SetUp() {
    g_audioTimestamp = 0;
    g_mixerTimestamp = 0;
    m_device = alcOpenDevice(nullptr);
    m_context = alcCreateContext(m_device, nullptr);
    alcMakeContextCurrent(m_context);
}

// Undoes SetUp in reverse: the context stops being current before it is destroyed, and the device
// is closed last.
void MixerTest::TearDown() {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_context);
    alcCloseDevice(m_device);
}

unsigned MixerTest::NewBuffer() {
    unsigned id = 0;
    alGenBuffers(1, &id);
    return id;
}

unsigned MixerTest::NewSource() {
    unsigned id = 0;
    alGenSources(1, &id);
    return id;
}

// The byte size is frames times 2 because each 16-bit mono sample takes two bytes, so 100 frames
// give 200 bytes; the vector is zero-filled, hence silent.
unsigned MixerTest::NewMono16Buffer(int frames) {
    const unsigned id = NewBuffer();
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    alBufferData(id, AL_FORMAT_MONO16, samples.data(), frames * 2, 22050);
    return id;
}

// Null when no context is current.
const ALbuffer* MixerTest_FindBuffer(unsigned id) {
    ALCcontext_struct* context = alcGetCurrentContext();
    return context != nullptr ? context->FindBuffer(id) : nullptr;
}
