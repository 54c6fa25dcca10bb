/*
 * Makes sounds from WAV or Ogg Vorbis files under a prefix. Static sounds come through
 * loadResource for the storage-bundle base to cache; streaming sounds are built afresh by
 * getStreaming. Both pick a decoder by suffix with createSoundStreamer and wrap it with makeSound,
 * which gives an empty Sound for a decoder that reports itself invalid. init swaps in the
 * singleton and registers the precache fetcher for sounds.
 */
#include "engine/resource/DirectSoundBundle.h"

#include "engine/console/Console.h"
#include "engine/resource/BundleInstance.h"
#include "engine/resource/PrecacheIterator.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/sound/ogg_sound_streamer.h"
#include "engine/sound/static_sound.h"
#include "engine/sound/streaming_sound.h"
#include "engine/sound/wav_sound_streamer.h"

#include <stdexcept>

namespace {

void fetchSound(CResourceId const & id) {
    // The cache keeps its own share; this one is dropped at once.
    CDirectSoundBundle::instance().getResourceById(id);
}

// A case-sensitive suffix test: "a.ogg" matches ".ogg", while "a.ogg.bak" and "A.OGG" do not. A
// text shorter than the suffix never matches.
bool endsWith(std::string const & text, char const * suffix) {
    std::string const tail(suffix);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The sound made from a valid decoder, which it takes; an invalid decoder is
// logged and deleted.
template <class SoundKind>
CDirectSoundBundle::Sound makeSound(directsound::dsound_context & context,
                                    std::unique_ptr<directsound::sound_streamer> owned, std::string const & path) {
    if (!owned->is_valid()) {
        con::getChannel("error") << "Unable to create sound resource: " << path << con::endl;
        return CDirectSoundBundle::Sound();
    }
    // The decoder is released only after the sound is built, so a constructor that throws leaves
    // the unique_ptr to delete it.
    CDirectSoundBundle::Sound sound(new SoundKind(context, *owned));
    owned.release();
    return sound;
}

}  // namespace

directsound::sound_streamer * createSoundStreamer(std::string const & path) {
    // The suffix decides: a name that merely contains ".ogg" or ".wav"
    // somewhere before its end is neither.
    if (endsWith(path, ".ogg"))
        return new directsound::ogg_sound_streamer(path);
    if (endsWith(path, ".wav"))
        return new directsound::wav_sound_streamer(path);
    throw std::runtime_error("Attempting to load audio file of unknown type, file " + path);
}

CDirectSoundBundle::~CDirectSoundBundle() {}

void CDirectSoundBundle::init(directsound::dsound_context * context, std::string prefix) {
    std::unique_ptr<CDirectSoundBundle> fresh(new CDirectSoundBundle(context, std::move(prefix)));
    resource::replaceInstance(CSingleton<CDirectSoundBundle>::mSingleInstance, std::move(fresh));
    CResourcePreload::PrecacheIterator::setFetcher(CResourcePreload::TYPE_SOUND, &fetchSound);
}

CDirectSoundBundle & CDirectSoundBundle::instance() {
    return REQUIRE_RESOURCE_INSTANCE(CSingleton<CDirectSoundBundle>::mSingleInstance, "CDirectSoundBundle");
}

CDirectSoundBundle::Sound CDirectSoundBundle::loadResource(CResourceId const & id) {
    // Without a context nothing is recorded for preload and no file is opened.
    if (!mContext)
        return Sound();
    CResourcePreload::instance().loading(CResourcePreload::TYPE_SOUND, id.getId());
    std::string const path = mPrefix + id.getId();
    con::getChannel("resource") << "Loading static sound `" << path << "'" << con::endl;
    std::unique_ptr<directsound::sound_streamer> streamer(createSoundStreamer(path));
    return makeSound<directsound::static_sound>(*mContext, std::move(streamer), path);
}

CDirectSoundBundle::Sound CDirectSoundBundle::getStreaming(CResourceId const & id) {
    if (!mContext)
        return Sound();
    std::string const path = mPrefix + id.getId();
    // Unlike in loadResource, the decoder is made before the log line, so an unknown suffix throws
    // without logging. Nothing is reported to the preload list.
    std::unique_ptr<directsound::sound_streamer> streamer(createSoundStreamer(path));
    con::getChannel("resource") << "Loading streaming sound `" << path << "'" << con::endl;
    return makeSound<directsound::streaming_sound>(*mContext, std::move(streamer), path);
}
