#pragma once
// The cache of static sounds, read from WAV or Ogg Vorbis files on disk, and
// the maker of streaming sounds, which are never cached. Sounds are shared:
// the caller gets its own share of a cached sound.
#include "engine/resource/StorageResourceBundle.h"
#include "utils/CSingleton.h"

#include <memory>
#include <string>

namespace directsound {
class dsound_context;
class sound_interface;
class sound_streamer;
}  // namespace directsound

class CDirectSoundBundle : public CStorageResourceBundle<std::shared_ptr<directsound::sound_interface>> {
public:
    typedef std::shared_ptr<directsound::sound_interface> Sound;

    ~CDirectSoundBundle() override;

    // Creates the cache for the files under prefix and makes it the
    // process-wide instance, destroying an earlier one. Without a context
    // the cache makes no sounds: every request gives an empty pointer.
    static void init(directsound::dsound_context * context, std::string prefix);
    // The process-wide instance; EBaseError when init has not run.
    static CDirectSoundBundle & instance();

    // A new streaming sound each call, never cached nor recorded; empty
    // without a context or when the file cannot be decoded. A file that is
    // neither ".ogg" nor ".wav" is a std::runtime_error.
    Sound getStreaming(CResourceId const & id);

protected:
    Sound loadResource(CResourceId const & id) override;
    void onResourceAccess(Sound) override {}

private:
    CDirectSoundBundle(directsound::dsound_context * context, std::string prefix)
        : mContext(context), mPrefix(std::move(prefix)) {}

    directsound::dsound_context * mContext;
    std::string mPrefix;
};

// The decoder for a sound file, chosen by the file's suffix (".ogg" or
// ".wav", compared with their case); any other suffix is a
// std::runtime_error. The caller owns the decoder.
directsound::sound_streamer * createSoundStreamer(std::string const & path);
