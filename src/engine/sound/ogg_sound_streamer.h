#pragma once
// Decodes an Ogg Vorbis file into 16-bit little-endian PCM. Reads may end
// in the middle of a sample frame: the rest of that frame is kept and
// delivered first by the next read.
#include "engine/sound/sound_streamer.h"

#include <string>
#include <vector>

struct OggVorbis_File;

namespace directsound {

class ogg_sound_streamer : public sound_streamer {
public:
    explicit ogg_sound_streamer(std::string const & path);
    ~ogg_sound_streamer() override;
    ogg_sound_streamer(ogg_sound_streamer const &) = delete;
    ogg_sound_streamer & operator=(ogg_sound_streamer const &) = delete;

    bool is_valid() override { return m_valid; }
    unsigned get_caps() const override { return 1; }
    int64_t get_size(seek_mode mode) override;
    WAVEFORMATEX const * get_format() override;
    void seek_to_position(int64_t position, seek_mode mode) override;
    int64_t get_position(seek_mode mode) override;
    int64_t read(char * buffer, unsigned size) override;

private:
    // Hands out what is left of a frame an earlier read cut; the bytes given.
    unsigned take_partial(char * buffer, unsigned size);

    std::string m_path;
    OggVorbis_File * m_decoder;  // null unless valid
    WAVEFORMATEX m_format;
    bool m_valid;
    std::vector<char> m_partial;  // the undelivered end of the last frame decoded
    size_t m_partial_used;
};

}  // namespace directsound
