// Device enumeration and creation, the device object and the test controls.
#include "com/ref_counted.h"
#include "dsound/buffer.h"
#include "dsound/mixer.h"
#include "platform/testing/sound.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

const GUID DS3DALG_DEFAULT = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IDirectSound8 = {0x4a8e1c01, 0x6d2f, 0x4b1e, {0x9c, 0x31, 0x52, 0x0e, 0x7a, 0x44, 0x19, 0x80}};

namespace platform {
namespace dsound {

namespace {

using platform::testing::SoundDevice;

// Both fresh processes and resetSoundDevices start from this list: a primary driver with no GUID,
// which enumeration reports as a null GUID pointer, then one device with a GUID and a module name.
std::vector<SoundDevice> defaultDevices() {
    SoundDevice primary;
    primary.description = "Primary Sound Driver";
    SoundDevice device;
    device.hasGuid = true;
    device.guid = {0x7d3a92c4, 0x1b55, 0x4e0f, {0x8a, 0x61, 0x3c, 0x2f, 0x90, 0x0d, 0x5e, 0x11}};
    device.description = "Default audio device";
    device.module = "default";
    return {primary, device};
}

// Enumeration, creation and setSoundDevices each take this mutex before they touch the vector.
struct DeviceList {
    std::mutex lock;
    std::vector<SoundDevice> devices = defaultDevices();
};

DeviceList & deviceList() {
    // Created on first call and never deleted, so the list still works in code that runs during
    // static destruction.
    static DeviceList * instance = new DeviceList;
    return *instance;
}

// Each live instance counts as one open device in the mixer, so the device sink stays open while
// at least one exists. The cooperative level and speaker configuration are atomics of each object,
// used without the mixer lock.
class DirectSoundDevice final : public com::RefCounted<IDirectSound8, IID_IDirectSound8> {
public:
    // Under the mixer lock, the first device opened makes the mixer open the device sink when that
    // sink kind is selected.
    DirectSoundDevice() {
        Mixer::Lock m = Mixer::lock();
        m->deviceOpened();
    }

    // The out pointer is cleared once it is known to be non-null, so every later failure leaves
    // the caller null. Aggregation is refused before the description is checked, and a device with
    // no prior SetCooperativeLevel call gets DSERR_PRIOLEVELNEEDED.
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER * buffer, LPUNKNOWN outer) override {
        if (!buffer) return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (outer) return DSERR_NOAGGREGATION;
        if (!desc || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
        if (level_ == 0) return DSERR_PRIOLEVELNEEDED;
        return createSoundBuffer(*desc, buffer);
    }

    // Fields not set below stay zero from the value-initialisation before them.
    HRESULT GetCaps(LPDSCAPS caps) override {
        if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
        *caps = DSCAPS();
        caps->dwSize = sizeof(DSCAPS);
        caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                        DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                        DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
        caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
        caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
        caps->dwPrimaryBuffers = 1;
        return DS_OK;
    }

    // Only null arguments are rejected here; unlike CreateSoundBuffer, this does not check the
    // cooperative level.
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER * duplicate) override {
        if (!original || !duplicate) return DSERR_INVALIDPARAM;
        return duplicateSoundBuffer(original, duplicate);
    }

    // Only the level is kept, and it is what gates CreateSoundBuffer.
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
        if (!window || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        level_ = level;
        return DS_OK;
    }

    HRESULT GetSpeakerConfig(LPDWORD config) override {
        if (!config) return DSERR_INVALIDPARAM;
        *config = speakers_;
        return DS_OK;
    }

    // Only the kind that DSSPEAKER_CONFIG extracts is range-checked; the whole value, other bits
    // included, is stored and returned unchanged by GetSpeakerConfig.
    HRESULT SetSpeakerConfig(DWORD config) override {
        BYTE kind = DSSPEAKER_CONFIG(config);
        if (kind < DSSPEAKER_HEADPHONE || kind > DSSPEAKER_7POINT1) return DSERR_INVALIDPARAM;
        speakers_ = config;
        return DS_OK;
    }

private:
    // Private, so callers cannot delete the object directly; closing the last device makes the
    // mixer close its sink.
    ~DirectSoundDevice() override {
        Mixer::Lock m = Mixer::lock();
        m->deviceClosed();
    }

    // Zero means SetCooperativeLevel has never succeeded.
    std::atomic<DWORD> level_{0};
    std::atomic<DWORD> speakers_{DSSPEAKER_STEREO};
};

}  // namespace

}  // namespace dsound
}  // namespace platform

using namespace platform::dsound;

// The list is copied under the lock and the callback runs outside it, so a callback that
// enumerates again or creates a device does not block on the non-recursive mutex. A callback that
// returns FALSE ends the walk, and the result is still DS_OK.
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
    if (!callback) return DSERR_INVALIDPARAM;
    std::vector<platform::testing::SoundDevice> devices;
    {
        DeviceList & list = deviceList();
        std::lock_guard<std::mutex> guard(list.lock);
        devices = list.devices;
    }
    for (auto & d : devices) {
        GUID guid = d.guid;
        if (!callback(d.hasGuid ? &guid : nullptr, d.description.c_str(), d.module.c_str(), context)) break;
    }
    return DS_OK;
}

HRESULT DirectSoundCreate8(LPCGUID device, LPDIRECTSOUND8 * ds, LPUNKNOWN outer) {
    if (!ds) return DSERR_INVALIDPARAM;
    *ds = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    HRESULT result = DSERR_NODRIVER;
    {
        DeviceList & list = deviceList();
        std::lock_guard<std::mutex> guard(list.lock);
        // A null GUID or DS3DALG_DEFAULT asks for the primary driver, matched as the first entry
        // without a GUID; any other GUID must equal a listed GUID.
        bool primary = !device || *device == DS3DALG_DEFAULT;
        platform::testing::SoundDevice const * chosen = nullptr;
        for (auto const & d : list.devices) {
            if (primary ? !d.hasGuid : (d.hasGuid && d.guid == *device)) {
                chosen = &d;
                break;
            }
        }
        // The primary driver stands for the first device when none is listed as such.
        if (!chosen && primary && !list.devices.empty()) chosen = &list.devices.front();
        // The chosen entry's createResult lets tests make creation fail. An unknown GUID or an
        // empty list leaves DSERR_NODRIVER.
        if (chosen) result = chosen->createResult;
    }
    if (FAILED(result)) return result;
    *ds = new DirectSoundDevice;
    return DS_OK;
}

namespace platform {
namespace testing {

void setSoundDevices(std::vector<SoundDevice> const & devices) {
    DeviceList & list = deviceList();
    std::lock_guard<std::mutex> guard(list.lock);
    list.devices = devices;
}

void resetSoundDevices() { setSoundDevices(defaultDevices()); }

// Through Mixer::setSink, pending frames go to the old sink and any capture is discarded.
void setSoundSink(SoundSink sink) {
    Mixer::Lock m = Mixer::lock();
    m->setSink(sink);
}

SoundSink soundSink() {
    Mixer::Lock m = Mixer::lock();
    return m->sink();
}

void setMixRate(DWORD framesPerSecond) {
    Mixer::Lock m = Mixer::lock();
    m->setRate(framesPerSecond);
}

DWORD mixRate() {
    Mixer::Lock m = Mixer::lock();
    return m->rate();
}

std::vector<int16_t> capturedSound() {
    Mixer::Lock m = Mixer::lock();
    // Catching up first makes the result cover every frame up to the present, not only up to the
    // last pump round.
    m->catchUp();
    return m->captured();
}

void clearCapturedSound() {
    Mixer::Lock m = Mixer::lock();
    m->clearCapture();
}

bool waitForSoundPump(DWORD milliseconds) {
    // The temporary Lock lives to the end of the full expression, so waitForPump starts with the
    // lock held and releases it only while it waits.
    return Mixer::lock().waitForPump(std::chrono::milliseconds(milliseconds));
}

// Writes a 16-bit stereo PCM WAV at the current rate, with every field little-endian whatever the
// host order. Example: 1000 frames make 2000 samples and 4000 data bytes, a RIFF size of 4036, and
// 176400 bytes per second at 44100.
bool writeCapturedSound(std::string const & path) {
    std::vector<int16_t> samples = capturedSound();
    DWORD rate = mixRate();
    std::FILE * file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    auto put32 = [&](uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, file);
    };
    auto put16 = [&](uint16_t v) {
        unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, file);
    };
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size counts everything after this field: "WAVE", the 24-byte fmt chunk and the
    // 8-byte data header, 36 bytes in all, plus the data.
    put32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    put32(16);
    put16(WAVE_FORMAT_PCM);
    // Two channels, a block of 4 bytes (2 channels times 2 bytes) and 16 bits per sample follow.
    put16(2);
    put32(rate);
    put32(rate * 4);
    put16(4);
    put16(16);
    std::fwrite("data", 1, 4, file);
    put32(dataBytes);
    for (int16_t s : samples) put16(static_cast<uint16_t>(s));
    bool ok = !std::ferror(file);
    // fclose is checked too, because buffered bytes can fail to write only when they are flushed.
    return std::fclose(file) == 0 && ok;
}

size_t liveSoundBuffers() {
    Mixer::Lock m = Mixer::lock();
    return m->buffers().size();
}

// Mixes up to the present, then freezes each playing buffer at its current position, so playing
// after a restore resumes there. Every buffer is stopped and marked lost.
void loseSoundBuffers() {
    Mixer::Lock m = Mixer::lock();
    m->catchUp();
    for (auto const & b : m->buffers()) {
        if (b->playing) b->startPosition = m->position(*b);
        b->playing = false;
        b->lost = true;
    }
}

void setSoundRestoreFailures(unsigned count) {
    Mixer::Lock m = Mixer::lock();
    m->scripted().restoreFailures = count;
}

void failNextSoundBuffer(HRESULT result) {
    Mixer::Lock m = Mixer::lock();
    m->scripted().nextBuffer = result;
}

void failNextSoundPlay(HRESULT result) {
    Mixer::Lock m = Mixer::lock();
    m->scripted().nextPlay = result;
}

// Failures, sink and rate are reset under one lock, which is released before the device list is
// reset. setRate is ignored while buffers are live, so leftover buffers keep the old rate.
void resetSound() {
    {
        Mixer::Lock m = Mixer::lock();
        m->scripted() = ScriptedFailures();
        m->setSink(SoundSink::None);
        m->setRate(44100);
    }
    resetSoundDevices();
}

}  // namespace testing
}  // namespace platform
