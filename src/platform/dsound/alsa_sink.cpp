// The system's audio device through ALSA.
#include "dsound/mixer.h"

#include <alsa/asoundlib.h>

namespace platform {
namespace dsound {

namespace {

// A machine without sound hardware is normal; its complaints stay quiet.
void quietErrors(char const *, int, char const *, int, char const *, ...) {}

class AlsaSink : public Sink {
public:
    explicit AlsaSink(snd_pcm_t * pcm) : pcm_(pcm) {}
    ~AlsaSink() override {
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }

    void write(int16_t const * samples, size_t frames) override {
        while (frames > 0) {
            snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples, frames);
            if (written == -EAGAIN) return;  // the device is full: this stretch is dropped
            if (written < 0) {
                if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) return;
                continue;
            }
            samples += written * 2;
            frames -= static_cast<size_t>(written);
        }
    }

private:
    snd_pcm_t * pcm_;
};

}  // namespace

std::unique_ptr<Sink> openDeviceSink(DWORD rate) {
    snd_lib_error_set_handler(quietErrors);
    snd_pcm_t * pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, rate, 1, 100000) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::make_unique<AlsaSink>(pcm);
}

}  // namespace dsound
}  // namespace platform
