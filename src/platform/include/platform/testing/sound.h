#pragma once
// Test control of the sound devices, the mixer and the multimedia timers.
#include "platform/win32/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace testing {

// ---- Devices -----------------------------------------------------------------

// One device as DirectSoundEnumerate reports it. The primary sound driver is
// the entry without a GUID.
struct SoundDevice {
    bool hasGuid = false;
    GUID guid = {};
    std::string description;
    std::string module;
    // What DirectSoundCreate8 answers for this device.
    HRESULT createResult = 0;
};
// Replaces the machine's device list, in enumeration order.
void setSoundDevices(std::vector<SoundDevice> const & devices);
// The default list: the primary sound driver, then one named device.
void resetSoundDevices();

// ---- The mix -------------------------------------------------------------------
// Every playing buffer is mixed, its volume applied, into 16-bit stereo at
// the mix rate. Mixing follows the layer's clock: before any buffer call, and
// when a test reads the capture, everything up to the clock's present is
// mixed. Under the test clock the mix is therefore exact and repeatable.

enum class SoundSink {
    None,     // mixed sound is dropped
    Capture,  // kept in memory for the test
    Device,   // the system's audio device when one can be opened, else dropped
};
// The sink for devices created from now on and for those open now. Choosing
// Capture starts an empty capture at the present moment.
void setSoundSink(SoundSink sink);
SoundSink soundSink();
// 44,100 frames per second unless set; takes effect on an empty capture.
void setMixRate(DWORD framesPerSecond);
DWORD mixRate();

// Interleaved left/right samples captured so far (up to the clock's present).
std::vector<int16_t> capturedSound();
// Forgets the capture; a new one starts at the present moment.
void clearCapturedSound();
// Writes the capture as a 16-bit stereo PCM WAV file.
bool writeCapturedSound(std::string const & path);
// With the Device sink open, a thread of the mixer's own mixes in real time
// (every 10 ms, up to the clock's present). Waits until it has mixed up to
// the present, at most the given time; false when no device sink is open.
bool waitForSoundPump(DWORD milliseconds);

// ---- Buffers ---------------------------------------------------------------------

// Buffers not yet released.
size_t liveSoundBuffers();
// Every buffer alive now becomes lost: it stops, and Play and Lock fail with
// DSERR_BUFFERLOST until Restore succeeds.
void loseSoundBuffers();
// The next this many Restore calls answer DSERR_BUFFERLOST.
void setSoundRestoreFailures(unsigned count);
// The next CreateSoundBuffer fails with this result.
void failNextSoundBuffer(HRESULT result);
// The next Play of any buffer fails with this result.
void failNextSoundPlay(HRESULT result);
// Undoes every scripted failure and the sink choice (back to None), empties
// the capture and restores the default devices and mix rate.
void resetSound();

// ---- Multimedia timers -----------------------------------------------------------

// What timeGetDevCaps reports, or its failure.
void setTimerCaps(UINT minimumPeriod, UINT maximumPeriod);
void failTimerCaps(bool fail);
// timeBeginPeriod and timeEndPeriod answer TIMERR_NOCANDO while set.
void failTimerPeriods(bool fail);
// The periods begun and not yet ended, in the order they were begun.
std::vector<UINT> timerPeriodsInEffect();
// The next timeSetEvent fails.
void failNextTimerEvent();
// Timers not yet killed (one-shot timers that have fired are gone).
size_t activeTimers();
// Under the test clock timers fire only here: the clock is moved on to each
// timer's due time in turn and the timer fires there. A timer that pulses or
// sets an event first waits (up to a second) for a thread to wait on it and,
// having fired, for that thread to wait again, so each tick's work is done
// before the clock moves on.
void advanceTestClockAndTimers(double seconds);

}  // namespace testing
}  // namespace platform
