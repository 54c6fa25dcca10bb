/*
 * Implements DirectSound-style secondary sound buffers on top of a shared Mixer. createSoundBuffer
 * checks the description and format, allocates zeroed sample memory in a BufferState and registers
 * it with the mixer. duplicateSoundBuffer registers a new state that shares the original's memory.
 * Each buffer method takes the mixer lock, and most call catchUp first so the mixer has mixed up
 * to the present before positions or state are read or changed. The mixer's scripted values can
 * fail the next creation or Play, or a set number of Restore calls.
 */
#include "com/ref_counted.h"
#include "dsound/buffer.h"
#include "dsound/mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

const IID IID_IDirectSoundBuffer = {0x4a8e1c01, 0x6d2f, 0x4b1e, {0x9c, 0x31, 0x52, 0x0e, 0x7a, 0x44, 0x19, 0x01}};
const IID IID_IDirectSoundBuffer8 = {0x4a8e1c01, 0x6d2f, 0x4b1e, {0x9c, 0x31, 0x52, 0x0e, 0x7a, 0x44, 0x19, 0x08}};

namespace platform {
namespace dsound {

namespace {

// Only PCM with 1 to 8 channels and 8- or 16-bit samples passes, and the derived fields must
// agree: 2 channels at 16 bits need nBlockAlign 4, and at 44100 Hz nAvgBytesPerSec 176400.
bool validFormat(WAVEFORMATEX const & f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels >= 1 && f.nChannels <= 8 &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f.nSamplesPerSec <= DSBFREQUENCY_MAX && f.nAvgBytesPerSec == f.nBlockAlign * f.nSamplesPerSec;
}

// Converts volume to a 16.16 fixed-point gain as 65536 times 10^(volume/2000): -600 gives about
// 0.501 of full, which rounds to 32846; 0 returns exactly 65536, and the minimum or below is
// silent.
int32_t gainOf(LONG volume) {
    if (volume <= DSBVOLUME_MIN) return 0;
    if (volume == 0) return 65536;
    return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, volume / 2000.0)));
}

class SoundBuffer final
    : public com::RefCounted<IDirectSoundBuffer8, IID_IDirectSoundBuffer, IID_IDirectSoundBuffer8> {
public:
    explicit SoundBuffer(std::shared_ptr<BufferState> state) : state_(std::move(state)) {}

    // While playing, the write cursor is the play cursor plus writeLead, wrapped by the buffer
    // size; when stopped both cursors are equal.
    HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override {
        if (!playCursor && !writeCursor) return DSERR_INVALIDPARAM;
        Mixer::Lock m = Mixer::lock();
        m->catchUp();
        DWORD play = m->position(*state_);
        if (playCursor) *playCursor = play;
        if (writeCursor) *writeCursor = state_->playing ? (play + writeLead()) % state_->size() : play;
        return DS_OK;
    }

    HRESULT GetVolume(LPLONG volume) override {
        if (!volume) return DSERR_INVALIDPARAM;
        // Volume is reported only for buffers created with DSBCAPS_CTRLVOLUME.
        if (!(state_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        Mixer::Lock m = Mixer::lock();
        *volume = state_->volume;
        return DS_OK;
    }

    HRESULT GetStatus(LPDWORD status) override {
        if (!status) return DSERR_INVALIDPARAM;
        Mixer::Lock m = Mixer::lock();
        m->catchUp();
        DWORD s = 0;
        if (state_->playing) s |= DSBSTATUS_PLAYING;
        // The looping flag is reported only while the buffer plays.
        if (state_->playing && state_->looping) s |= DSBSTATUS_LOOPING;
        if (state_->lost) s |= DSBSTATUS_BUFFERLOST;
        *status = s;
        return DS_OK;
    }

    // Resolves the offset, then splits the range at the end of the buffer: with size 1000, offset
    // 900 and 300 bytes, part1 is 100 bytes at 900 and part2 is 200 bytes at the start.
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID * part1, LPDWORD bytes1, LPVOID * part2, LPDWORD bytes2,
                 DWORD flags) override {
        if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
        Mixer::Lock m = Mixer::lock();
        // What was played until now has been mixed before the caller writes.
        m->catchUp();
        if (state_->lost) return DSERR_BUFFERLOST;
        DWORD size = state_->size();
        uint8_t * base = state_->memory->data();
        // DSBLOCK_ENTIREBUFFER overrides both offset and bytes, while DSBLOCK_FROMWRITECURSOR
        // replaces only the offset.
        if (flags & DSBLOCK_ENTIREBUFFER) {
            offset = 0;
            bytes = size;
        } else if (flags & DSBLOCK_FROMWRITECURSOR) {
            DWORD play = m->position(*state_);
            offset = state_->playing ? (play + writeLead()) % size : play;
        }
        if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
        DWORD first = std::min(bytes, size - offset);
        DWORD second = bytes - first;
        // part2 and bytes2 may be null only when the range does not wrap.
        if (second > 0 && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
        *part1 = base + offset;
        *bytes1 = first;
        if (part2) *part2 = second > 0 ? base : nullptr;
        if (bytes2) *bytes2 = second;
        return DS_OK;
    }

    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override {
        if (reserved != 0 || priority != 0) return DSERR_INVALIDPARAM;
        Mixer::Lock m = Mixer::lock();
        m->catchUp();
        // A scripted failure is used once, reset to S_OK and returned before the lost check.
        HRESULT scripted = m->scripted().nextPlay;
        if (scripted != S_OK) {
            m->scripted().nextPlay = S_OK;
            return scripted;
        }
        if (state_->lost) return DSERR_BUFFERLOST;
        state_->looping = (flags & DSBPLAY_LOOPING) != 0;
        // Play on a buffer that already plays only updates looping and keeps its position.
        if (!state_->playing) {
            state_->playing = true;
            m->setPosition(*state_, state_->startPosition);
        }
        return DS_OK;
    }

    HRESULT SetCurrentPosition(DWORD position) override {
        Mixer::Lock m = Mixer::lock();
        m->catchUp();
        if (position >= state_->size()) return DSERR_INVALIDPARAM;
        // Rounds down to a whole block: with nBlockAlign 4, position 1003 becomes 1000.
        m->setPosition(*state_, position - position % state_->format.nBlockAlign);
        return DS_OK;
    }

    HRESULT SetVolume(LONG volume) override {
        if (!(state_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        Mixer::Lock m = Mixer::lock();
        m->catchUp();
        state_->volume = volume;
        // The gain is stored alongside the volume, so both change together under the lock.
        state_->gain = gainOf(volume);
        return DS_OK;
    }

    HRESULT Stop() override {
        Mixer::Lock m = Mixer::lock();
        m->catchUp();
        if (state_->playing) {
            // The stop position is saved in startPosition, and Play resumes from there.
            state_->startPosition = m->position(*state_);
            state_->playing = false;
        }
        return DS_OK;
    }

    // Taking the lock orders what the caller wrote before every later mix.
    HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override {
        // Data has already been written straight into memory; this only checks that each part lies
        // inside the buffer, and a zero-length part may point at its end.
        Mixer::Lock m = Mixer::lock();
        uint8_t const * begin = state_->memory->data();
        uint8_t const * end = begin + state_->size();
        auto inside = [&](LPVOID p, DWORD n) {
            auto * b = static_cast<uint8_t const *>(p);
            return b >= begin && b <= end && n <= static_cast<DWORD>(end - b);
        };
        if (!part1 || !inside(part1, bytes1)) return DSERR_INVALIDPARAM;
        if (part2 && !inside(part2, bytes2)) return DSERR_INVALIDPARAM;
        return DS_OK;
    }

    HRESULT Restore() override {
        Mixer::Lock m = Mixer::lock();
        if (!state_->lost) return DS_OK;
        // Each pending scripted failure makes one Restore report the buffer still lost.
        if (m->scripted().restoreFailures > 0) {
            --m->scripted().restoreFailures;
            return DSERR_BUFFERLOST;
        }
        state_->lost = false;
        return DS_OK;
    }

    std::shared_ptr<BufferState> const & state() const { return state_; }

private:
    // The mixer stops reading the buffer before it goes.
    ~SoundBuffer() override {
        Mixer::Lock m = Mixer::lock();
        m->catchUp();
        m->remove(state_.get());
    }

    // How far ahead of the play cursor writing is safe: 10 ms.
    DWORD writeLead() const {
        // For 16-bit stereo at 44100 Hz this is 176400 / 100 = 1764 bytes, already a multiple of
        // 4; in a 1000-byte buffer the cap of size minus one block lowers it to 996, so the write
        // cursor never wraps back onto the play cursor.
        DWORD lead = state_->format.nAvgBytesPerSec / 100;
        lead -= lead % state_->format.nBlockAlign;
        return std::min(lead, state_->size() - state_->format.nBlockAlign);
    }

    std::shared_ptr<BufferState> state_;
};

}  // namespace

// The output is nulled first so every failure leaves it null; a scripted error is consumed before
// any argument check.
HRESULT createSoundBuffer(DSBUFFERDESC const & desc, LPDIRECTSOUNDBUFFER * buffer) {
    *buffer = nullptr;
    Mixer::Lock m = Mixer::lock();
    HRESULT scripted = m->scripted().nextBuffer;
    if (scripted != S_OK) {
        m->scripted().nextBuffer = S_OK;
        return scripted;
    }
    if (desc.dwFlags & DSBCAPS_PRIMARYBUFFER) return DSERR_UNSUPPORTED;
    if (!desc.lpwfxFormat || desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX) {
        return DSERR_INVALIDPARAM;
    }
    if (!validFormat(*desc.lpwfxFormat)) return DSERR_BADFORMAT;
    auto state = std::make_shared<BufferState>();
    state->memory = std::make_shared<std::vector<uint8_t>>(desc.dwBufferBytes, uint8_t(0));
    state->format = *desc.lpwfxFormat;
    // Only the base WAVEFORMATEX is copied, so cbSize is cleared to match.
    state->format.cbSize = 0;
    state->flags = desc.dwFlags;
    m->catchUp();
    m->add(state);
    *buffer = new SoundBuffer(state);
    return DS_OK;
}

HRESULT duplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER * duplicate) {
    *duplicate = nullptr;
    // Only buffers made here can be duplicated; any other object is rejected.
    auto * source = dynamic_cast<SoundBuffer *>(original);
    if (!source) return DSERR_INVALIDPARAM;
    Mixer::Lock m = Mixer::lock();
    auto state = std::make_shared<BufferState>();
    BufferState const & from = *source->state();
    // The sample memory is shared, while playing, position and lost status start from a fresh
    // BufferState.
    state->memory = from.memory;
    state->format = from.format;
    state->flags = from.flags;
    state->volume = from.volume;
    state->gain = from.gain;
    m->catchUp();
    m->add(state);
    *duplicate = new SoundBuffer(state);
    return DS_OK;
}

}  // namespace dsound
}  // namespace platform
