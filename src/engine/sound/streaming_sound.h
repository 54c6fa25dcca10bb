#pragma once
// A long sound played through a one-second ring buffer that a worker thread
// of its own keeps filled from a streamer, woken every 100 ms by a periodic
// multimedia timer.
//
// The game's calls and the worker's refills are serialised by the state
// lock; the worker holds the thread lock for its whole life. Any thread may
// call play, stop, set_volume and is_playing; the destructor waits for every
// worker the sound started to return.
#include "engine/sound/sound_interface.h"
#include "utils/CriticalSectionLock.h"

#include <windows.h>
#include <dsound.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace directsound {

class dsound_context;
class sound_streamer;

class streaming_sound : public sound_interface {
public:
    // Takes ownership of the streamer; nothing plays until play.
    streaming_sound(dsound_context & context, sound_streamer & streamer);
    ~streaming_sound() override;
    streaming_sound(streaming_sound const &) = delete;
    streaming_sound & operator=(streaming_sound const &) = delete;

    // A play while the sound is playing is ignored.
    void play(bool loop) override;
    void stop() override;
    void set_volume(long volume) override;
    bool is_playing() const override;

protected:
    bool create_buffer();
    int fill_data(int offset, int size);
    int load_data(char * destination, int size);
    bool handle_notification();
    void stopPlaying();
    // Ends the worker, the timer, the event and the buffer. The state lock
    // is held through state, and left while waiting for the worker.
    void clean_buffer(CCriticalSectionLock & state);
    void check_restore();
    static DWORD WINAPI thread_proc(void * parameter);

private:
    // What one play's worker needs: its own wake-up event and quit flag, so
    // a worker that outlives its play never touches the next one.
    struct worker_run {
        ~worker_run();
        streaming_sound * sound = nullptr;
        HANDLE event = nullptr;  // the worker's own handle of the notify event
        HANDLE ready = nullptr;  // set once the worker's message queue exists
        std::atomic<bool> quit{false};
    };

    unsigned ring_size() const { return 4 * m_quarter; }
    void kill_timer();
    // Keeps the handle of a worker that may still be running, so the
    // destructor can wait for its end.
    void retire_worker(HANDLE thread);
    // Closes the handles of retired workers that have returned.
    void close_ended_workers();

    dsound_context * m_context;
    uint32_t m_quarter;
    sound_streamer * m_streamer;
    IDirectSoundBuffer8 * m_buffer;
    DWORD m_thread_id;
    HANDLE m_notify_event;
    HANDLE m_thread;
    UINT m_timer_id;
    uint32_t m_write_pos;
    uint32_t m_prev_write_pos;
    bool m_loop;
    int32_t m_end_pos;
    uint32_t m_fill_wraps;
    uint32_t m_play_wraps;
    uint32_t m_last_play_pos;
    mutable CRITICAL_SECTION m_state_lock;
    CRITICAL_SECTION m_thread_lock;

    std::shared_ptr<worker_run> m_run;
    // Workers that ended their play but may not have returned yet.
    std::vector<HANDLE> m_retired;
};

}  // namespace directsound
