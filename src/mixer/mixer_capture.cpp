// Capture through a ring: storing on the input thread, resampling on the
// caller's. The ring has its own lock; the recording flag is atomic.
#include "mixer/mixer_capture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/base/real_to_int.h"

// The step is the ratio in fixed point with 14 fractional bits. The count is the input index where
// the last output's span ends, plus one. At ratio 2.0 the step is 32768, so for 3 outputs the span
// ends at (2 × 32768) >> 14 = 4 and the count is 5; a step clamped to 0 gives 1.
int Mixer_CaptureInputNeeded(int count, float ratio) {
    if (count <= 0) return 0;
    const int step = RealToInt32(static_cast<double>(ratio) * 16384.0f);
    const int64_t last = (static_cast<int64_t>(count - 1) * std::max(step, 0)) >> 14;
    return static_cast<int>(last) + 1;
}

void Mixer_ResampleCapture(const int16_t* in, int16_t* out, int count, float ratio) {
    const int64_t step = std::max(RealToInt32(static_cast<double>(ratio) * 16384.0f), 0);
    int64_t acc = 0;
    int64_t p = 0;
    for (int i = 0; i < count; ++i, acc += step) {
        const int64_t e = acc >> 14;
        // Each output starts from the sample where the previous output's span ended.
        int v = in[p];
        // When the ratio is below 1, e often equals p and the same input sample is repeated.
        if (p != e) {
            for (int64_t q = p + 1; q < e; ++q) v = (v + in[q]) >> 1; // floor of the mean
            p = e;
        }
        out[i] = static_cast<int16_t>(v);
    }
}

// The ratio is hardware rate over requested rate, for example 48000 / 16000 = 3.0; both rates are
// raised to at least 1 so the division never meets zero.
void MixerCaptureDevice::OpenRing(int requestedRate, int frames, int hardwareRate) {
    m_hardwareRate = std::max(hardwareRate, 1);
    frequency = std::max(requestedRate, 1);
    m_ratio = static_cast<float>(m_hardwareRate) / static_cast<float>(frequency);
    m_requestedFrames = frames;
    // Reached from the entry points, which never throw: without the memory
    // the device records nothing.
    try {
        // Scratch holds one second of hardware-rate samples, the most that one part of
        // getRecordingData reads at a time.
        m_scratch.assign(static_cast<size_t>(m_hardwareRate), 0);
        // The ring size is in bytes: 2 bytes per 16-bit mono sample, times 32 seconds of samples.
        m_ring = std::make_unique<ZQRingBuffer>(2 * m_hardwareRate * 32);
    } catch (const std::bad_alloc&) {
        m_scratch.clear();
        m_ring.reset();
    }
}

void MixerCaptureDevice::CloseRing() {
    SetRecording(false);
    m_ring.reset();
    m_scratch.clear();
    // Dropping the capacity as well returns the scratch memory until OpenRing assigns it again.
    m_scratch.shrink_to_fit();
}

void MixerCaptureDevice::StoreInput(const void* data, int bytes) {
    if (m_recording.load() && m_ring && data != nullptr && bytes > 0) m_ring->Write(data, bytes);
}

int MixerCaptureDevice::getRecordingDataLen() {
    if (!m_ring) return 0;
    // Ring bytes / 2 gives hardware-rate samples, and dividing by the ratio gives requested-rate
    // samples: 9600 bytes at ratio 3 gives 1600.
    return RealToInt32(static_cast<float>(m_ring->LengthUsed()) / (2.0f * m_ratio));
}

void MixerCaptureDevice::getRecordingData(void* out, int count) {
    if (out == nullptr || count <= 0) return;
    auto* samples = static_cast<int16_t*>(out);
    if (!m_ring || m_scratch.empty()) {
        std::fill_n(samples, count, int16_t{0});
        return;
    }
    // The largest part whose input fits the scratch samples.
    const int scratch = static_cast<int>(m_scratch.size());
    // This is an estimate that the loop below lowers until the input fits. At 48000 scratch
    // samples and ratio 3 the estimate is 15999, which needs 15998 × 3 + 1 = 47995 inputs, so it
    // stands.
    int part = std::max(1, static_cast<int>(static_cast<float>(scratch - 1) / std::max(m_ratio, 1e-6f)));
    while (part > 1 && Mixer_CaptureInputNeeded(part, m_ratio) > scratch) --part;
    for (int done = 0; done < count; done += part) {
        const int n = std::min(part, count - done);
        const int wanted =
            std::min(static_cast<int>(2.0f * (static_cast<float>(n) * m_ratio)) & ~1, 2 * scratch);
        const int read = m_ring->Read(m_scratch.data(), wanted);
        // Zeroing the unread tail makes samples the ring lacked sound as silence rather than keep
        // the previous part's data.
        std::memset(reinterpret_cast<char*>(m_scratch.data()) + read, 0,
                    static_cast<size_t>(2 * scratch - read));
        Mixer_ResampleCapture(m_scratch.data(), samples + done, n, m_ratio);
    }
}
