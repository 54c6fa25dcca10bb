#pragma once
// The layer's one mix: every playing secondary buffer of every device,
// mixed into 16-bit stereo frames on a grid of the mix rate that follows
// the layer's clock, and handed to the chosen sink.
#include "dsound.h"
#include "platform/testing/sound.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace platform {
namespace dsound {

// What a buffer plays from and where it is. Read and changed only while
// holding a Mixer::Lock.
struct BufferState {
    std::shared_ptr<std::vector<uint8_t>> memory;  // shared by duplicates
    WAVEFORMATEX format = {};
    DWORD flags = 0;
    bool playing = false;
    bool looping = false;
    bool lost = false;
    // While playing: the byte position at grid frame startFrame. Stopped:
    // the position where play resumes.
    int64_t startFrame = 0;
    DWORD startPosition = 0;
    LONG volume = 0;
    int32_t gain = 65536;  // 16.16 fixed point

    DWORD size() const { return static_cast<DWORD>(memory->size()); }
};

// Where mixed frames go.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(int16_t const * samples, size_t frames) = 0;
};

// The system's audio device, or null when none can be opened.
std::unique_ptr<Sink> openDeviceSink(DWORD rate);

// Failures scripted by tests.
struct ScriptedFailures {
    HRESULT nextBuffer = S_OK;
    HRESULT nextPlay = S_OK;
    unsigned restoreFailures = 0;
};

// The process-wide mix, created on first use and never destroyed (buffers
// may be released during static destruction). Any thread reaches it through
// Mixer::lock(), which holds the mixer's lock for as long as the returned
// guard lives; there is no other way to the mixer. While the device sink is
// open a pump thread of the mixer's own mixes in real time, taking the lock
// for each round. Tests reset it with platform::testing::resetSound().
class Mixer {
public:
    // The mixer, locked. Destroying the guard unlocks it and then waits for
    // a pump thread stopped while it was held.
    class Lock {
    public:
        Lock(Lock &&) = default;
        ~Lock();
        Mixer * operator->() const { return mixer_; }
        Mixer & operator*() const { return *mixer_; }
        // Test control: waits, without the lock, until the pump thread has
        // mixed up to the present; false when no pump runs or time runs out.
        bool waitForPump(std::chrono::milliseconds limit);

    private:
        friend class Mixer;
        explicit Lock(Mixer & mixer);

        std::unique_lock<std::mutex> guard_;
        Mixer * mixer_;
    };
    static Lock lock();

    // The grid frame of the clock's present.
    int64_t presentFrame() const;
    // Mixes every frame before the present that is not mixed yet, then
    // stops non-looping buffers that have played out.
    void catchUp();
    // The byte position of a buffer at the present (catchUp first).
    DWORD position(BufferState const & buffer) const;
    void setPosition(BufferState & buffer, DWORD position);

    void add(std::shared_ptr<BufferState> const & buffer);
    void remove(BufferState const * buffer);
    std::vector<std::shared_ptr<BufferState>> buffers() const;

    // Devices open; the device sink is open while there is one.
    void deviceOpened();
    void deviceClosed();

    // Test control.
    ScriptedFailures & scripted() { return scripted_; }
    void setSink(platform::testing::SoundSink sink);
    platform::testing::SoundSink sink() const { return sinkKind_; }
    void setRate(DWORD rate);
    DWORD rate() const { return rate_; }
    std::vector<int16_t> const & captured() const { return captured_; }
    void clearCapture();

private:
    Mixer() = default;
    int64_t framePosition(BufferState const & buffer, int64_t frame) const;
    void mix(int64_t from, int64_t to);
    void settle();
    void openSinkIfNeeded();
    void closeSink();
    void pump(uint64_t id);

    std::mutex lock_;
    std::vector<std::shared_ptr<BufferState>> buffers_;
    DWORD rate_ = 44100;
    int64_t mixedUntil_ = -1;  // -1: nothing mixed yet
    platform::testing::SoundSink sinkKind_ = platform::testing::SoundSink::Device;
    std::vector<int16_t> captured_;
    std::vector<int32_t> accumulator_;
    std::vector<int16_t> output_;
    std::unique_ptr<Sink> deviceSink_;
    unsigned devices_ = 0;
    ScriptedFailures scripted_;
    // Drives the mix in real time while the device sink is open: the pump
    // whose id is pumpId_ runs; a pump whose id it no longer is returns.
    std::thread pump_;
    uint64_t pumpId_ = 0;
    uint64_t pumpsStarted_ = 0;
    int64_t pumpedUntil_ = -1;  // where the running pump's last round mixed to
    std::condition_variable pumped_;
    // Pumps told to stop under the lock, joined once it is released.
    std::vector<std::thread> stoppedPumps_;
};

}  // namespace dsound
}  // namespace platform
