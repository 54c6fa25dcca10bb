/*
 * Mixes every playing buffer into 16-bit stereo frames on a grid that runs at the mix rate and
 * follows the performance counter. Positions are never advanced in place: a playing buffer keeps
 * the byte position it had at one grid frame, and framePosition derives any later position from
 * the frames elapsed since then. catchUp mixes the frames between mixedUntil_ and the present into
 * the capture or the device sink, then settle stops one-shot buffers that have run past their end.
 * While a device sink is open, a pump thread calls catchUp about every 10 ms, and the Lock
 * destructor joins stopped pumps after unlocking.
 */
#include "dsound/mixer.h"

#include <algorithm>
#include <chrono>

namespace platform {
namespace dsound {

namespace {

// The 128-bit product keeps ticks times rate from overflowing; at 44100 a 64-bit product would
// overflow after about 58 hours of nanoseconds. Example: 2,000,000,000 ticks at 44100 gives frame
// 88200.
int64_t frameOfTicks(int64_t ticks, DWORD rate) {
    // Counter ticks are nanoseconds.
    return static_cast<int64_t>(static_cast<__int128>(ticks) * rate / 1000000000);
}

// Byte indices wrap, so a 16-bit sample or a right channel that starts at the last byte takes its
// remaining bytes from the start, as looping needs. 8-bit data is unsigned and centred on 128, so
// 255 becomes 32512 and 0 becomes -32768; 16-bit data is read little-endian.
int32_t sampleAt(std::vector<uint8_t> const & memory, size_t byte, WORD bits) {
    size_t size = memory.size();
    if (bits == 8) return (static_cast<int32_t>(memory[byte % size]) - 128) * 256;
    uint8_t lo = memory[byte % size];
    uint8_t hi = memory[(byte + 1) % size];
    return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

}  // namespace

Mixer::Lock Mixer::lock() {
    static Mixer * mixer = new Mixer;  // buffers may be released during static destruction
    return Lock(*mixer);
}

Mixer::Lock::Lock(Mixer & mixer) : guard_(mixer.lock_), mixer_(&mixer) {}

// Joining while still holding the lock would deadlock, because the stopped pump blocks on that
// same lock.
Mixer::Lock::~Lock() {
    if (!guard_.owns_lock()) return;  // moved from
    std::vector<std::thread> stopped;
    stopped.swap(mixer_->stoppedPumps_);
    guard_.unlock();
    // Each takes the lock once more to see that it is to return.
    for (std::thread & pump : stopped) pump.join();
}

int64_t Mixer::presentFrame() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return frameOfTicks(now.QuadPart, rate_);
}

// Grid frames before startFrame count as zero. The result is not wrapped; callers take it modulo
// the size or compare it with the size. Example: a 22050 Hz 16-bit stereo buffer (block 4) at mix
// rate 44100, 1000 frames after startFrame, gives 500 buffer frames, that is startPosition + 2000
// bytes.
int64_t Mixer::framePosition(BufferState const & buffer, int64_t frame) const {
    int64_t elapsed = std::max<int64_t>(0, frame - buffer.startFrame);
    int64_t played = buffer.format.nSamplesPerSec == rate_
        ? elapsed
        : static_cast<int64_t>(static_cast<__int128>(elapsed) * buffer.format.nSamplesPerSec / rate_);
    return buffer.startPosition + played * buffer.format.nBlockAlign;
}

DWORD Mixer::position(BufferState const & buffer) const {
    if (!buffer.playing) return buffer.startPosition;
    int64_t position = framePosition(buffer, presentFrame());
    return static_cast<DWORD>(position % buffer.size());
}

// Re-anchors the buffer at the present frame, so playing or stopped, its position counts from
// here.
void Mixer::setPosition(BufferState & buffer, DWORD position) {
    buffer.startPosition = position;
    buffer.startFrame = presentFrame();
}

void Mixer::catchUp() {
    int64_t present = presentFrame();
    if (mixedUntil_ < 0 || present < mixedUntil_) mixedUntil_ = present;  // first use, or the clock went back
    // The range handed to mix is half-open, so nothing is mixed unless the present is strictly
    // later.
    if (present > mixedUntil_) {
        mix(mixedUntil_, present);
        mixedUntil_ = present;
    }
    settle();
}

// Tests against mixedUntil_, not the clock, so a buffer stops only after its last frames were
// mixed; its position returns to 0, so the next play starts from the beginning.
void Mixer::settle() {
    int64_t present = mixedUntil_;
    for (auto const & b : buffers_) {
        if (b->playing && !b->looping && framePosition(*b, present) >= b->size()) {
            b->playing = false;
            b->startPosition = 0;
        }
    }
}

// Without a capture or an open device sink this returns at once, but catchUp still advances
// mixedUntil_, so those frames are dropped rather than queued.
void Mixer::mix(int64_t from, int64_t to) {
    using platform::testing::SoundSink;
    bool wanted = sinkKind_ == SoundSink::Capture || (sinkKind_ == SoundSink::Device && deviceSink_);
    if (!wanted) return;
    // Mixed in slices so a long stretch needs no large scratch memory.
    const int64_t slice = 4096;
    for (int64_t start = from; start < to; start += slice) {
        size_t frames = static_cast<size_t>(std::min(slice, to - start));
        accumulator_.assign(frames * 2, 0);
        for (auto const & b : buffers_) {
            if (!b->playing || b->gain == 0) continue;
            std::vector<uint8_t> const & memory = *b->memory;
            WORD bits = b->format.wBitsPerSample;
            WORD channels = b->format.nChannels;
            size_t bytesPerSample = bits / 8;
            for (size_t i = 0; i < frames; ++i) {
                int64_t position = framePosition(*b, start + static_cast<int64_t>(i));
                // A one-shot buffer past its end adds silence for the rest of this slice.
                if (!b->looping && position >= b->size()) break;
                size_t byte = static_cast<size_t>(position % b->size());
                int32_t left = sampleAt(memory, byte, bits);
                int32_t right = channels > 1 ? sampleAt(memory, byte + bytesPerSample, bits) : left;
                // The gain is 16.16 fixed point, with 65536 as unity; 32768 turns a sample of 1000
                // into 500.
                if (b->gain != 65536) {
                    left = static_cast<int32_t>((static_cast<int64_t>(left) * b->gain) >> 16);
                    right = static_cast<int32_t>((static_cast<int64_t>(right) * b->gain) >> 16);
                }
                accumulator_[2 * i] += left;
                accumulator_[2 * i + 1] += right;
            }
        }
        output_.resize(frames * 2);
        for (size_t i = 0; i < output_.size(); ++i) {
            // Sums are kept in 32 bits and clamped only here, so two samples of 30000 give 32767
            // instead of wrapping.
            output_[i] = static_cast<int16_t>(std::clamp<int32_t>(accumulator_[i], -32768, 32767));
        }
        if (sinkKind_ == SoundSink::Capture) captured_.insert(captured_.end(), output_.begin(), output_.end());
        else deviceSink_->write(output_.data(), frames);
    }
}

void Mixer::add(std::shared_ptr<BufferState> const & buffer) {
    buffers_.push_back(buffer);
}

// Matches by address and erases every entry that points to that state.
void Mixer::remove(BufferState const * buffer) {
    buffers_.erase(std::remove_if(buffers_.begin(), buffers_.end(),
                                  [buffer](std::shared_ptr<BufferState> const & b) { return b.get() == buffer; }),
                   buffers_.end());
}

std::vector<std::shared_ptr<BufferState>> Mixer::buffers() const { return buffers_; }

// The sink opens only on the change from zero devices to one, and closes only on the change from
// one to zero; the guard keeps the count from going below zero.
void Mixer::deviceOpened() {
    if (devices_++ == 0) openSinkIfNeeded();
}

void Mixer::deviceClosed() {
    if (devices_ > 0 && --devices_ == 0) closeSink();
}

// Catching up first sends frames from before the switch to the old sink. The capture is emptied on
// every switch, and the new sink opens only while some device is open.
void Mixer::setSink(platform::testing::SoundSink sink) {
    catchUp();
    closeSink();
    sinkKind_ = sink;
    captured_.clear();
    if (devices_ > 0) openSinkIfNeeded();
}

// Ignored while any buffer is registered, because their startFrame values lie on the old grid;
// resetting mixedUntil_ makes the next catchUp begin at the present instead of mixing the gap on
// the new grid.
void Mixer::setRate(DWORD rate) {
    if (!buffers_.empty() || rate == 0) return;
    rate_ = rate;
    mixedUntil_ = -1;
    captured_.clear();
}

void Mixer::clearCapture() {
    catchUp();
    captured_.clear();
}

// The target is the present at the time of the call. wait_for releases guard_ while waiting and
// wakes when the pump reaches the target or pumpId_ becomes 0; either a stopped pump or a timeout
// returns false.
bool Mixer::Lock::waitForPump(std::chrono::milliseconds limit) {
    int64_t const target = mixer_->presentFrame();
    auto reached = [this, target] { return mixer_->pumpId_ != 0 && mixer_->pumpedUntil_ >= target; };
    mixer_->pumped_.wait_for(guard_, limit, [&] { return mixer_->pumpId_ == 0 || reached(); });
    return reached();
}

// Each pump gets a fresh nonzero id. pumpedUntil_ is cleared so that progress from an earlier pump
// cannot satisfy waitForPump. When openDeviceSink fails, no pump starts and mix outputs nothing
// for the device.
void Mixer::openSinkIfNeeded() {
    if (sinkKind_ != platform::testing::SoundSink::Device || deviceSink_) return;
    deviceSink_ = openDeviceSink(rate_);
    if (!deviceSink_) return;
    uint64_t const id = pumpId_ = ++pumpsStarted_;
    pumpedUntil_ = -1;
    pump_ = std::thread([this, id] { pump(id); });
}

// Clearing pumpId_ makes the pump return on its next round. The thread is queued for the Lock
// destructor rather than joined here, because the caller holds the lock the pump needs.
void Mixer::closeSink() {
    if (pump_.joinable()) {
        pumpId_ = 0;
        stoppedPumps_.push_back(std::move(pump_));
    }
    deviceSink_.reset();
}

// If a newer pump has taken pumpId_, this one sees a different id and returns. Waiters are
// notified after the lock is released.
void Mixer::pump(uint64_t id) {
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (pumpId_ != id) return;
            catchUp();
            pumpedUntil_ = mixedUntil_;
        }
        pumped_.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace dsound
}  // namespace platform
