// Recorders over the mixer's capture device (see recording.h).
#include "audio/recording.h"

#include <algorithm>
#include <cstring>

#include "audio/audio_events.h"
#include "audio/sound_assets.h"
#include "core/base/console.h"
#include "core/values/buffer_table.h"
#include "data/ds_map.h"
#include "mixer/mixer_api.h"

// Capture device names from the last enumeration, indexed by the device numbers scripts pass; an
// empty slot reads as no device.
std::vector<std::optional<std::string>> g_recordingDevices;
// Open recorders; a recorder's index here is the id Audio_StartRecording returns, and a stopped
// recorder leaves an empty slot that a later start can reuse.
std::vector<std::unique_ptr<SRecordingInfo>> g_recorders;

namespace {

// Capture rate in frames per second; with mono 16-bit samples each frame is 2 bytes, so one second
// is 32000 bytes.
constexpr int kRecordRate = 16000;
// Sample frames the capture device keeps (two seconds at the rate).
constexpr int kCaptureFrames = 32000;
// Each event carries more than a tenth of a second.
constexpr double kMinEventSeconds = 0.1;

// Name of device slot d, or null when d is out of range or the slot is empty.
const char* Device(int d) {
    if (d < 0 || d >= static_cast<int>(g_recordingDevices.size()) || !g_recordingDevices[d]) return nullptr;
    return g_recordingDevices[d]->c_str();
}

// Stops and closes the device once; a second call finds device null and does nothing, and the
// record itself stays in g_recorders.
void Close(SRecordingInfo& r) {
    if (r.device == nullptr) return;
    alcCaptureStop(r.device);
    alcCaptureCloseDevice(r.device);
    r.device = nullptr;
    r.recording = false;
}

// Drains the device's waiting frames into a new buffer and posts them as a recording event tagged
// with the recorder's slot index. At 16000 frames per second nothing is taken until more than 1600
// frames wait, so each event is longer than a tenth of a second.
void Capture(int index, SRecordingInfo& r) {
    int frames = 0;
    alcGetIntegerv(r.device, ALC_CAPTURE_SAMPLES, 1, &frames);
    if (frames <= 0 || static_cast<double>(frames) / r.sampleRate <= kMinEventSeconds) return;
    // A capture that has waited long is handed over in one buffer, which
    // the int sizes of the buffer table still hold.
    frames = std::min(frames, (INT32_MAX - 1024) / 2);
    // Mono 16-bit is 2 bytes per frame, e.g. 1800 frames give 3600 bytes.
    const int bytes = 2 * frames;
    const int id = CreateBuffer(bytes, eBuffer_Format_Fast, 0);
    IBuffer* buffer = GetIBuffer(id);
    // Without a buffer large enough for every byte alCaptureSamples writes, the buffer is freed
    // and the frames stay in the device for a later update.
    if (buffer == nullptr || buffer->Size() < bytes) {
        FreeIBuffer(id);
        dbg_csol->Output("audio recording: no buffer for %d bytes\n", bytes);
        return;
    }
    alcCaptureSamples(r.device, buffer->Data(), frames);
    const char* none = nullptr;
    // The event map carries the buffer id, the recorder's slot and the byte count, and the buffer
    // id is also passed with the event.
    const int map =
        CreateDsMap(3, "buffer_id", static_cast<double>(id), none, "channel_index",
                    static_cast<double>(index), none, "data_len", static_cast<double>(bytes), none);
    Audio_PostMapEvent(map, ASYNC_AUDIO_RECORDING, id);
}

} // namespace

void deviceListClear() {
    g_recordingDevices.clear();
}

// Rebuilds g_recordingDevices from the mixer's capture list, so device numbers can shift between
// calls; a list the mixer cannot give leaves it empty.
void enumerateCaptureDevices() {
    deviceListClear();
    // Names separated by a zero byte, the list ended by an empty name.
    const char* names = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    if (names == nullptr) return;
    // Steps past each name and its terminating zero until it reaches the empty name.
    for (const char* name = names; *name != '\0'; name += std::strlen(name) + 1)
        g_recordingDevices.emplace_back(std::string(name));
}

int Audio_GetRecorderCount() {
    // Each count re-reads the list, so a device attached since the last call is counted.
    enumerateCaptureDevices();
    return static_cast<int>(g_recordingDevices.size());
}

// Returns a map of the device's name, index, format, rate and channels, or -1 when the slot has no
// device.
int Audio_GetRecorderInfo(int device) {
    const int count = static_cast<int>(g_recordingDevices.size());
    const char* name = Device(device);
    if (name == nullptr) {
        if (device == count || (device >= 0 && device < count))
            dbg_csol->Output("audio_get_recorder_info: device %d no longer attached\n", device);
        else
            dbg_csol->Output("audio_get_recorder_info: device %d not available\n", device);
        return -1;
    }
    const char* none = nullptr;
    return CreateDsMap(5, "name", 0.0, name, "index", static_cast<double>(device), none, "data_format", 4.0,
                       none, "sample_rate", static_cast<double>(kRecordRate), none, "channels", 0.0, none);
}

int Audio_StartRecording(int device) {
    const int count = static_cast<int>(g_recordingDevices.size());
    if (device < 0 || device > count) {
        dbg_csol->Output("audio_start_recording: device %d out of range\n", device);
        return -1;
    }
    const char* name = Device(device);
    if (name == nullptr) {
        dbg_csol->Output("audio_start_recording: device %d not available\n", device);
        return -1;
    }
    // Recorders are matched by device name, not number, so one opened before a re-enumeration is
    // still found.
    SRecordingInfo* recorder = GetRecorderFromDevice(device);
    if (recorder != nullptr && recorder->recording) {
        dbg_csol->Output("audio_start_recording: device %d already recording\n", device);
        return -1;
    }
    if (recorder == nullptr) {
        ALCdevice_struct* capture = alcCaptureOpenDevice(name, kRecordRate, AL_FORMAT_MONO16, kCaptureFrames);
        checkAL("alcCaptureOpenDevice");
        if (capture == nullptr) {
            dbg_csol->Output("audio_start_recording : Unable to open recording device '%s'\n", name);
            return -1;
        }
        auto made = std::make_unique<SRecordingInfo>();
        made->sampleRate = kRecordRate;
        made->format = AL_FORMAT_MONO16;
        made->deviceName = name;
        made->device = capture;
        recorder = made.get();
        // The new record takes the first empty slot, so a stopped recorder's id can be handed to a
        // later recording.
        auto free = std::find(g_recorders.begin(), g_recorders.end(), nullptr);
        if (free != g_recorders.end())
            *free = std::move(made);
        else
            g_recorders.push_back(std::move(made));
    }
    alcCaptureStart(recorder->device);
    checkAL("alcCaptureStart");
    recorder->recording = true;
    // The id returned is the recorder's slot in g_recorders, which Audio_StopRecording and the
    // recording events use, not the device number.
    for (size_t i = 0; i < g_recorders.size(); ++i)
        if (g_recorders[i].get() == recorder) return static_cast<int>(i);
    dbg_csol->Output("audio_start_recording: error finding recording device\n");
    return -1;
}

int Audio_StopRecording(int recorder) {
    SRecordingInfo* r = GetRecorder(recorder);
    if (r == nullptr || !r->recording) {
        dbg_csol->Output("audio_stop_recording : recorder %d is not currently recording\n", recorder);
        return -1;
    }
    // The device is closed while the record still holds it; the reset then frees the record and
    // empties the slot.
    Close(*r);
    g_recorders[recorder].reset();
    return 0;
}

SRecordingInfo* GetRecorder(int recorder) {
    if (recorder < 0 || recorder >= static_cast<int>(g_recorders.size())) return nullptr;
    return g_recorders[recorder].get();
}

SRecordingInfo* GetRecorderFromDevice(int device) {
    const char* name = Device(device);
    if (name == nullptr) return nullptr;
    for (auto& r : g_recorders)
        if (r && r->deviceName == name) return r.get();
    return nullptr;
}

// Each call passes every recording device's waiting frames on as events; a device with too few
// frames is left for a later call.
void Audio_UpdateRecorders() {
    for (size_t i = 0; i < g_recorders.size(); ++i) {
        SRecordingInfo* r = g_recorders[i].get();
        if (r != nullptr && r->recording && r->device != nullptr) Capture(static_cast<int>(i), *r);
    }
}

// Closes every device before dropping the records and forgets the device list, so devices must be
// enumerated again.
void Recording_Reset() {
    for (auto& r : g_recorders)
        if (r) Close(*r);
    g_recorders.clear();
    deviceListClear();
}
