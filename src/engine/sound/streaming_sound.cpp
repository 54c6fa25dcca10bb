/*
 * Streams a long sound through a ring buffer four quarters long. Each quarter holds a quarter
 * second of PCM, so the ring holds one second. play creates the buffer, fills the first quarter,
 * starts a 100 ms periodic timer that pulses an event, and starts a worker thread. On each pulse
 * the worker refills the part the play cursor has already passed, taking the state lock to do so.
 * The fill and play lap counters, together with m_end_pos, let the worker see when a non-looping
 * sound has finished; it then tears the play down itself. stop and the destructor end a worker by
 * posting WM_QUIT and setting its run's quit flag. A worker that does not end within a second is
 * kept in m_retired, and the destructor waits for it.
 */
#include "engine/sound/streaming_sound.h"
#include "engine/console/Console.h"
#include "engine/sound/dsound_context.h"
#include "engine/sound/dsound_error.h"
#include "engine/sound/sound_streamer.h"
#include "engine/sound/static_sound.h"

#include <mmsystem.h>

#include <cstring>

namespace directsound {

namespace {

// The worker's thread parameter: a share of its run.
template <class Run>
struct run_share {
    // thread_proc moves this out and deletes the share. create_buffer deletes the share itself
    // only when the thread cannot be started.
    std::shared_ptr<Run> run;
};

}  // namespace

// This runs when the last owner drops the run, which may be the worker or the sound. The worker's
// duplicate of the notify event therefore stays open until the worker itself lets go.
streaming_sound::worker_run::~worker_run() {
    if (event) CloseHandle(event);
    if (ready) CloseHandle(ready);
}

streaming_sound::streaming_sound(dsound_context & context, sound_streamer & streamer)
    : m_context(&context),
      m_quarter(0),
      m_streamer(&streamer),
      m_buffer(nullptr),
      m_thread_id(0),
      m_notify_event(nullptr),
      m_thread(nullptr),
      m_timer_id(0),
      m_write_pos(0),
      m_prev_write_pos(0),
      m_loop(false),
      m_end_pos(-1),
      m_fill_wraps(0),
      m_play_wraps(0),
      m_last_play_pos(0) {
    InitializeCriticalSection(&m_state_lock);
    InitializeCriticalSection(&m_thread_lock);
}

streaming_sound::~streaming_sound() {
    stop();
    // Every worker has been told to end; wait until each has returned, so
    // none touches the locks or the streamer once they are gone. A worker
    // may need the state lock to see that it should end: not held here.
    std::vector<HANDLE> workers;
    {
        // The list is taken under the lock; the waits below run without it.
        CCriticalSectionLock state(m_state_lock);
        workers.swap(m_retired);
    }
    for (HANDLE thread : workers) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    delete m_streamer;
    m_streamer = nullptr;
    {
        // Taking and dropping the thread lock waits until no worker is still inside thread_proc's
        // loop. Only then are the locks deleted.
        CCriticalSectionLock done(m_thread_lock);
    }
    DeleteCriticalSection(&m_state_lock);
    DeleteCriticalSection(&m_thread_lock);
}

void streaming_sound::play(bool loop) {
    CCriticalSectionLock state(m_state_lock);
    // A non-null buffer means a play is under way.
    if (m_buffer) return;
    // Handles of workers that have already returned are closed here, so m_retired does not grow
    // from play to play.
    close_ended_workers();
    m_loop = loop;
    // The ring is new, so the end mark, the write position and both lap counters start again from
    // zero.
    m_end_pos = -1;
    m_write_pos = m_prev_write_pos = 0;
    m_fill_wraps = m_play_wraps = m_last_play_pos = 0;
    // create_buffer may fail after making some of the buffer, event, timer and thread.
    // clean_buffer releases whatever exists, including a thread already running.
    if (!create_buffer() || !m_buffer) {
        clean_buffer(state);
        return;
    }
    // The ring always loops; the loop flag only decides what the streamer does at its end.
    HRESULT hr = m_buffer->Play(0, 0, DSBPLAY_LOOPING);
    if (FAILED(hr)) {
        clean_buffer(state);
        // The state lock is let go before the error is reported.
        state.unlock();
        dsound_error(hr, "static_sound::play: Failed");
    }
}

void streaming_sound::stop() {
    CCriticalSectionLock state(m_state_lock);
    if (!m_buffer) return;
    if (FAILED(m_buffer->Stop())) con::getChannel("error") << "streaming_sound:: buffer->stop() failed" << con::endl;
    clean_buffer(state);
}

void streaming_sound::set_volume(long volume) {
    CCriticalSectionLock state(m_state_lock);
    // The buffer is used under the lock, so a worker cannot release it meanwhile. The error is
    // reported after the lock is dropped.
    HRESULT hr = m_buffer ? m_buffer->SetVolume(static_cast<LONG>(volume)) : DS_OK;
    state.unlock();
    if (FAILED(hr)) dsound_error(hr, "Error setting volume");
}

bool streaming_sound::is_playing() const {
    CCriticalSectionLock state(m_state_lock);
    DWORD status = 0;
    return m_buffer && SUCCEEDED(m_buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

bool streaming_sound::create_buffer() {
    WAVEFORMATEX const * format = m_streamer->get_format();
    if (!format) return false;
    // Channels × bits × rate gives bits per second. Shifting right by 5 divides by 8 × 4, which
    // gives bytes per quarter second. For 44100 Hz 16-bit stereo: 2 × 16 × 44100 = 1411200, then
    // >> 5 = 44100 bytes, so the ring is 176400 bytes.
    m_quarter = (static_cast<uint32_t>(format->nChannels) * format->wBitsPerSample * format->nSamplesPerSec) >> 5;
    // Zero when the format gives zero channels, bits or rate.
    if (m_quarter == 0) return false;
    m_buffer = query_ds8_buffer(m_context->create_buffer(ring_size(), format->nChannels, format->nSamplesPerSec,
                                                         format->wBitsPerSample, streaming_buffer_flags));
    if (!m_buffer) return false;

    con::CChannel & error = con::getChannel("error");
    m_notify_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!m_notify_event) {
        error << "CreateEvent in streaming_sound::create_buffer() failed with error "
              << static_cast<unsigned>(GetLastError()) << con::endl;
        return false;
    }

    // The first quarter is filled before playback starts, and writing resumes right after it.
    fill_data(0, static_cast<int>(m_quarter));
    m_write_pos = m_prev_write_pos = m_quarter;

    // With TIME_CALLBACK_EVENT_PULSE, the callback argument is the event handle. The timer pulses
    // that event every 100 ms.
    m_timer_id = timeSetEvent(100, getTimerResolution(0), reinterpret_cast<LPTIMECALLBACK>(m_notify_event), 0,
                              TIME_PERIODIC | TIME_CALLBACK_EVENT_PULSE);
    if (m_timer_id == 0) {
        error << "timeSetEvent in streaming_sound::create_buffer() failed with error "
              << static_cast<unsigned>(GetLastError()) << con::endl;
        return false;
    }

    auto run = std::make_shared<worker_run>();
    run->sound = this;
    run->ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!run->ready ||
        !DuplicateHandle(nullptr, m_notify_event, nullptr, &run->event, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        error << "CreateEvent in streaming_sound::create_buffer() failed with error "
              << static_cast<unsigned>(GetLastError()) << con::endl;
        return false;
    }
    // The share carries a shared_ptr through CreateThread's void pointer.
    auto * share = new run_share<worker_run>{run};
    m_thread = CreateThread(nullptr, 0, thread_proc, share, 0, &m_thread_id);
    if (!m_thread) {
        DWORD code = GetLastError();
        delete share;
        error << "CreateThread in streaming_sound::create_buffer() failed with error " << static_cast<unsigned>(code)
              << con::endl;
        return false;
    }
    m_run = run;
    // Until its queue exists, the worker could not be told to quit.
    WaitForSingleObject(run->ready, 1000);
    if (!SetThreadPriority(m_thread, THREAD_PRIORITY_TIME_CRITICAL)) {
        error << "SetThreadPriority in streaming_sound::create_buffer() failed with error "
              << static_cast<unsigned>(GetLastError()) << con::endl;
        // The thread is already running here. play's clean_buffer then posts it WM_QUIT.
        return false;
    }
    return true;
}

DWORD WINAPI streaming_sound::thread_proc(void * parameter) {
    // From here on the worker owns a share of its run, independent of m_run.
    std::shared_ptr<worker_run> run = std::move(static_cast<run_share<worker_run> *>(parameter)->run);
    delete static_cast<run_share<worker_run> *>(parameter);
    streaming_sound * sound = run->sound;
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists from here on
    SetEvent(run->ready);

    // The worker holds the thread lock from here until it returns.
    CCriticalSectionLock alive(sound->m_thread_lock);
    con::CChannel & error = con::getChannel("error");
    bool done = false;
    while (!done) {
        // The worker wakes on a pulse of its event or on any message in its queue.
        DWORD result = MsgWaitForMultipleObjects(1, &run->event, FALSE, INFINITE, QS_ALLEVENTS);
        if (result == WAIT_OBJECT_0) {
            // The refill runs under the state lock, so play, stop and set_volume cannot change the
            // buffer in the middle of it.
            CCriticalSectionLock state(sound->m_state_lock);
            // Stopped while this worker waited for the lock.
            if (run->quit) {
                done = true;
            } else if (!sound->handle_notification()) {
                // handle_notification returned false, meaning the end was reached or the buffer is
                // gone. The worker then releases the play itself while still holding the state
                // lock.
                sound->stopPlaying();
                done = true;
            }
        } else if (result == WAIT_OBJECT_0 + 1) {
            // Every queued message is drained; only WM_QUIT ends the loop.
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) done = true;
            }
        } else if (result == WAIT_ABANDONED_0 || result == WAIT_ABANDONED_0 + 1) {
            error << "MsgWaitForMultipleObjects in streaming_sound::thread_proc() abandoned wait" << con::endl;
            done = true;
        } else if (result == WAIT_TIMEOUT) {
            error << "MsgWaitForMultipleObjects in streaming_sound::thread_proc() timeouted" << con::endl;
        } else if (result == WAIT_FAILED) {
            error << "MsgWaitForMultipleObjects in streaming_sound::thread_proc() failed with code "
                  << static_cast<unsigned>(GetLastError()) << con::endl;
            done = true;
        } else {
            error << "MsgWaitForMultipleObjects in streaming_sound::thread_proc() returned unknown result"
                  << con::endl;
        }
    }
    return 0;
}

bool streaming_sound::handle_notification() {
    if (!m_buffer) return false;
    DWORD play = 0;
    if (FAILED(m_buffer->GetCurrentPosition(&play, nullptr))) return true;
    // A cursor below its last value has wrapped past the end of the ring. With 100 ms ticks and a
    // one-second ring, each tick sees at most one wrap, as long as ticks are not delayed.
    if (play < m_last_play_pos) ++m_play_wraps;
    m_last_play_pos = play;

    // The cursor has reached the sound's last byte: in the lap the end was
    // written in, or it has already wrapped past that lap.
    if (m_end_pos != -1 && (m_play_wraps > m_fill_wraps ||
                            (m_play_wraps == m_fill_wraps && play >= static_cast<uint32_t>(m_end_pos)))) {
        // The streamer is rewound so the next play starts at the beginning.
        m_streamer->seek_to_position(0, sound_streamer::milliseconds);
        return false;
    }

    if (play != m_write_pos) {
        // This is the region the cursor has already played, from the write position up to the
        // cursor. Example with a ring of 176400: write at 132300 and cursor at 44100 give 176400 −
        // 132300 + 44100 = 88200 bytes.
        uint32_t size = play > m_write_pos ? play - m_write_pos : ring_size() - m_write_pos + play;
        // The write position stays put when nothing was filled, so the same region is tried again
        // on the next tick.
        if (fill_data(static_cast<int>(m_write_pos), static_cast<int>(size)) > 0) {
            m_prev_write_pos = m_write_pos;
            m_write_pos = (m_write_pos + size) % ring_size();
        }
    }
    return true;
}

int streaming_sound::fill_data(int offset, int size) {
    void * part1 = nullptr;
    void * part2 = nullptr;
    DWORD size1 = 0;
    DWORD size2 = 0;
    // Lock splits a region that wraps into a part up to the ring's end and a part from offset 0.
    if (FAILED(m_buffer->Lock(static_cast<DWORD>(offset), static_cast<DWORD>(size), &part1, &size1, &part2, &size2,
                              0))) {
        return 0;
    }
    int a = load_data(static_cast<char *>(part1), static_cast<int>(size1));
    int b = 0;
    if (part2 && size2 > 0) {
        b = load_data(static_cast<char *>(part2), static_cast<int>(size2));
    }
    // Data that fills the ring to its end starts a new lap, whether or not
    // anything follows from offset 0.
    bool lap_done = static_cast<uint32_t>(offset) + size1 == ring_size() && a == static_cast<int>(size1);
    if (lap_done) ++m_fill_wraps;

    // Only a non-looping sound records an end, and only the first shortfall does. If the first
    // part was short, the end lies at offset + a. Otherwise it lies at b in the second part, which
    // starts at 0. Example: offset 132300, size1 44100, a 44100, b 1000 gives m_end_pos = 1000, in
    // the lap that lap_done just counted.
    if (!m_loop && m_end_pos == -1 && (a < static_cast<int>(size1) || (size2 > 0 && b < static_cast<int>(size2)))) {
        m_end_pos = a < static_cast<int>(size1) ? offset + a : b;
    }
    m_buffer->Unlock(part1, static_cast<DWORD>(a), part2, static_cast<DWORD>(b));
    // Only bytes that came from the streamer are counted. This is 0 when the lock fails or the
    // streamer has nothing left.
    return a + b;
}

int streaming_sound::load_data(char * destination, int size) {
    // A failed read delivers nothing and ends the stream.
    int64_t got = m_streamer->read(destination, static_cast<unsigned>(size));
    int n = got > 0 ? static_cast<int>(got) : 0;
    if (n >= size) return n;
    // A looping sound rewinds and reads again until the part is full, so the end of the stream
    // joins its start with no gap.
    if (m_loop) {
        while (n < size) {
            m_streamer->seek_to_position(0, sound_streamer::milliseconds);
            int64_t more = m_streamer->read(destination + n, static_cast<unsigned>(size - n));
            if (more <= 0) break;  // an empty stream
            n += static_cast<int>(more);
        }
        return n;
    }
    // A non-looping sound pads the rest with silence. It still returns the real count, so
    // fill_data sees the shortfall and marks the end.
    std::memset(destination + n, silence_byte(*m_streamer->get_format()), static_cast<size_t>(size - n));
    return n;
}

void streaming_sound::kill_timer() {
    // A zero id means there is no timer. The id is reset afterwards, so a second call does
    // nothing.
    if (m_timer_id == 0) return;
    MMRESULT result = timeKillEvent(m_timer_id);
    if (result != TIMERR_NOERROR) {
        con::getChannel("error") << "timeKillEvent in streaming_sound::clean_buffer() failed with code "
                                 << static_cast<unsigned>(result) << " timer_event_id " << m_timer_id << con::endl;
    }
    m_timer_id = 0;
}

// The worker calls this with the state lock held, when its play has ended by itself.
void streaming_sound::stopPlaying() {
    if (m_buffer) {
        m_buffer->Stop();
        m_buffer->Release();
        m_buffer = nullptr;
    }
    kill_timer();
    if (m_notify_event) {
        CloseHandle(m_notify_event);
        m_notify_event = nullptr;
    }
    // The worker calling this returns right after; its handle is kept until then.
    if (m_thread) retire_worker(m_thread);
    m_thread = nullptr;
    m_thread_id = 0;
    // This drops only the sound's share of the run; the worker keeps its own.
    m_run.reset();
}

void streaming_sound::clean_buffer(CCriticalSectionLock & state) {
    con::CChannel & error = con::getChannel("error");
    if (m_thread) {
        HANDLE thread = m_thread;
        // The handle and run are detached before the lock is let go. If the worker calls
        // stopPlaying in the meantime, it then finds no thread to retire.
        std::shared_ptr<worker_run> run = std::move(m_run);
        m_thread = nullptr;
        // The worker is running and has its queue, so the message reaches it;
        // the flag stops it should it be waiting for the state lock instead.
        if (!PostThreadMessage(m_thread_id, WM_QUIT, 0, 0)) error << "PostThreadMessage failed" << con::endl;
        m_thread_id = 0;
        if (run) run->quit = true;
        // The lock is let go so a worker blocked on it can take it, see quit and return.
        state.unlock();
        DWORD waited = WaitForSingleObject(thread, 1000);
        state.lock();
        if (waited != WAIT_OBJECT_0) {
            error << "streaming_sound:: WaitForSingleObject returned " << static_cast<unsigned>(waited) << con::endl;
            // The worker did not return within one second. Its handle is kept so the destructor
            // can wait for it.
            retire_worker(thread);
        } else if (!CloseHandle(thread)) {
            error << "streaming_sound:: CloseHandle( notification_thread ) failed" << con::endl;
        }
    }
    // A timer started for a worker that never ran is stopped as well.
    kill_timer();
    if (m_notify_event) {
        if (!CloseHandle(m_notify_event)) error << "streaming_sound:: CloseHandle( notify_event ) failed" << con::endl;
        m_notify_event = nullptr;
    }
    if (m_buffer) {
        // Release returns the references still left.
        ULONG left = m_buffer->Release();
        if (left > 0) {
            error << "streaming_sound:: non-zero reference count releasing buffer. Reference count: "
                  << static_cast<unsigned>(left) << con::endl;
        }
        m_buffer = nullptr;
    }
    if (m_run) m_run->quit = true;
    m_run.reset();
}

void streaming_sound::retire_worker(HANDLE thread) { m_retired.push_back(thread); }

void streaming_sound::close_ended_workers() {
    std::vector<HANDLE> running;
    for (HANDLE thread : m_retired) {
        // A zero timeout only polls; a worker still running stays in the list.
        if (WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) CloseHandle(thread);
        else running.push_back(thread);
    }
    m_retired.swap(running);
}

void streaming_sound::check_restore() {
    if (m_buffer) restore_buffer(*m_buffer);
}

}  // namespace directsound
