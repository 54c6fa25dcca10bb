#include "dsound/mixer.h"

#include <algorithm>
#include <chrono>

namespace platform {
namespace dsound {

namespace {

int64_t frameOfTicks(int64_t ticks, DWORD rate) {
    // Counter ticks are nanoseconds.
    return static_cast<int64_t>(static_cast<__int128>(ticks) * rate / 1000000000);
}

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

Mixer::Lock::Lock(Mixer & mixer) : mGuard(mixer.mLock), mMixer(&mixer) {}

Mixer::Lock::~Lock() {
    if (!mGuard.owns_lock()) return;  // moved from
    std::vector<std::thread> stopped;
    stopped.swap(mMixer->mStoppedPumps);
    mGuard.unlock();
    // Each takes the lock once more to see that it is to return.
    for (std::thread & pump : stopped) pump.join();
}

int64_t Mixer::presentFrame() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return frameOfTicks(now.QuadPart, mRate);
}

int64_t Mixer::framePosition(BufferState const & buffer, int64_t frame) const {
    int64_t elapsed = std::max<int64_t>(0, frame - buffer.startFrame);
    int64_t played = buffer.format.nSamplesPerSec == mRate
        ? elapsed
        : static_cast<int64_t>(static_cast<__int128>(elapsed) * buffer.format.nSamplesPerSec / mRate);
    return buffer.startPosition + played * buffer.format.nBlockAlign;
}

DWORD Mixer::position(BufferState const & buffer) const {
    if (!buffer.playing) return buffer.startPosition;
    int64_t position = framePosition(buffer, presentFrame());
    return static_cast<DWORD>(position % buffer.size());
}

void Mixer::setPosition(BufferState & buffer, DWORD position) {
    buffer.startPosition = position;
    buffer.startFrame = presentFrame();
}

void Mixer::catchUp() {
    int64_t present = presentFrame();
    if (mMixedUntil < 0 || present < mMixedUntil) mMixedUntil = present;  // first use, or the clock went back
    if (present > mMixedUntil) {
        mix(mMixedUntil, present);
        mMixedUntil = present;
    }
    settle();
}

void Mixer::settle() {
    int64_t present = mMixedUntil;
    for (auto const & b : mBuffers) {
        if (b->playing && !b->looping && framePosition(*b, present) >= b->size()) {
            b->playing = false;
            b->startPosition = 0;
        }
    }
}

void Mixer::mix(int64_t from, int64_t to) {
    using platform::testing::SoundSink;
    bool wanted = mSinkKind == SoundSink::Capture || (mSinkKind == SoundSink::Device && mDeviceSink);
    if (!wanted) return;
    // Mixed in slices so a long stretch needs no large scratch memory.
    const int64_t slice = 4096;
    for (int64_t start = from; start < to; start += slice) {
        size_t frames = static_cast<size_t>(std::min(slice, to - start));
        mAccumulator.assign(frames * 2, 0);
        for (auto const & b : mBuffers) {
            if (!b->playing || b->gain == 0) continue;
            std::vector<uint8_t> const & memory = *b->memory;
            WORD bits = b->format.wBitsPerSample;
            WORD channels = b->format.nChannels;
            size_t bytesPerSample = bits / 8;
            for (size_t i = 0; i < frames; ++i) {
                int64_t position = framePosition(*b, start + static_cast<int64_t>(i));
                if (!b->looping && position >= b->size()) break;
                size_t byte = static_cast<size_t>(position % b->size());
                int32_t left = sampleAt(memory, byte, bits);
                int32_t right = channels > 1 ? sampleAt(memory, byte + bytesPerSample, bits) : left;
                if (b->gain != 65536) {
                    left = static_cast<int32_t>((static_cast<int64_t>(left) * b->gain) >> 16);
                    right = static_cast<int32_t>((static_cast<int64_t>(right) * b->gain) >> 16);
                }
                mAccumulator[2 * i] += left;
                mAccumulator[2 * i + 1] += right;
            }
        }
        mOutput.resize(frames * 2);
        for (size_t i = 0; i < mOutput.size(); ++i) {
            mOutput[i] = static_cast<int16_t>(std::clamp<int32_t>(mAccumulator[i], -32768, 32767));
        }
        if (mSinkKind == SoundSink::Capture) mCaptured.insert(mCaptured.end(), mOutput.begin(), mOutput.end());
        else mDeviceSink->write(mOutput.data(), frames);
    }
}

void Mixer::add(std::shared_ptr<BufferState> const & buffer) {
    mBuffers.push_back(buffer);
}

void Mixer::remove(BufferState const * buffer) {
    mBuffers.erase(std::remove_if(mBuffers.begin(), mBuffers.end(),
                                  [buffer](std::shared_ptr<BufferState> const & b) { return b.get() == buffer; }),
                   mBuffers.end());
}

std::vector<std::shared_ptr<BufferState>> Mixer::buffers() const { return mBuffers; }

void Mixer::deviceOpened() {
    if (mDevices++ == 0) openSinkIfNeeded();
}

void Mixer::deviceClosed() {
    if (mDevices > 0 && --mDevices == 0) closeSink();
}

void Mixer::setSink(platform::testing::SoundSink sink) {
    catchUp();
    closeSink();
    mSinkKind = sink;
    mCaptured.clear();
    if (mDevices > 0) openSinkIfNeeded();
}

void Mixer::setRate(DWORD rate) {
    if (!mBuffers.empty() || rate == 0) return;
    mRate = rate;
    mMixedUntil = -1;
    mCaptured.clear();
}

void Mixer::clearCapture() {
    catchUp();
    mCaptured.clear();
}

bool Mixer::Lock::waitForPump(std::chrono::milliseconds limit) {
    int64_t const target = mMixer->presentFrame();
    auto reached = [this, target] { return mMixer->mPumpId != 0 && mMixer->mPumpedUntil >= target; };
    mMixer->mPumped.wait_for(mGuard, limit, [&] { return mMixer->mPumpId == 0 || reached(); });
    return reached();
}

void Mixer::openSinkIfNeeded() {
    if (mSinkKind != platform::testing::SoundSink::Device || mDeviceSink) return;
    mDeviceSink = openDeviceSink(mRate);
    if (!mDeviceSink) return;
    uint64_t const id = mPumpId = ++mPumpsStarted;
    mPumpedUntil = -1;
    mPump = std::thread([this, id] { pump(id); });
}

void Mixer::closeSink() {
    if (mPump.joinable()) {
        mPumpId = 0;
        mStoppedPumps.push_back(std::move(mPump));
    }
    mDeviceSink.reset();
}

void Mixer::pump(uint64_t id) {
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (mPumpId != id) return;
            catchUp();
            mPumpedUntil = mMixedUntil;
        }
        mPumped.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace dsound
}  // namespace platform
