#pragma once
// Delivers the PCM data of a RIFF WAVE file (or "WAVE"/"WAV" program resource).
#include "engine/sound/sound_streamer.h"
#include "engine/sound/wave_file.h"

#include <memory>
#include <string>
#include <vector>

namespace directsound {

class wav_sound_streamer : public sound_streamer {
public:
    // Valid when the file opens and holds PCM data.
    explicit wav_sound_streamer(std::string const & path);
    ~wav_sound_streamer() override;
    wav_sound_streamer(wav_sound_streamer const &) = delete;
    wav_sound_streamer & operator=(wav_sound_streamer const &) = delete;

    bool is_valid() override { return m_valid; }
    unsigned get_caps() const override { return 1; }
    // In sample frames; the length in milliseconds is not known (0).
    int64_t get_size(seek_mode mode) override;
    WAVEFORMATEX const * get_format() override;
    // Only a rewind (position 0) is supported.
    void seek_to_position(int64_t position, seek_mode mode) override;
    // Not tracked: 0.
    int64_t get_position(seek_mode mode) override;
    int64_t read(char * buffer, unsigned size) override;

private:
    std::string m_path;
    std::unique_ptr<wave_file> m_file;
    std::vector<BYTE> m_format;  // the "fmt " chunk's format with its extra bytes
    bool m_valid;
};

}  // namespace directsound
