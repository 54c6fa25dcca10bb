/*
 * Builds a brelix sequencer over one string track of a bundle and forwards each marker it fires to
 * the registered listeners, each with its animator. The notify method picks the sequencer: segment
 * events for every key, consistent events for the latest key. Both search keys by binary search
 * with constant time handling. createSequencer runs on construction and on each change of source
 * or method, replacing the shared sequencer, and process maps time through the time controller
 * before driving it.
 */
#include "engine/animation/MarkerEventAnimator.h"

#include "brelix/anim_data.h"
#include "brelix/sequencer.h"

#include <algorithm>

namespace {

typedef brelix::knot_data<float, std::string> StringKnots;
typedef brelix::straight_access_policy<std::string> StringAccess;

template <class Fire>
using StringSequencer = brelix::sequencer<StringKnots, CMarkerEventAnimator::StringEventDispatcher, Fire,
                                          brelix::key_search_binary<std::vector<float>>, brelix::time_algo_constant>;

typedef CMarkerEventAnimator::SequencerEmbed<
    StringSequencer<brelix::fire_segment_event<std::string, StringAccess>>>
    EveryKeySequencer;
typedef CMarkerEventAnimator::SequencerEmbed<
    StringSequencer<brelix::fire_consistent_event<std::string, StringAccess>>>
    LatestKeySequencer;

}  // namespace

void CMarkerEventAnimator::StringEventDispatcher::add(IMarkerEventListener & listener,
                                                      CMarkerEventAnimator & animator) {
    // A pair added twice is heard twice, and remove erases only its first entry.
    mListeners.emplace_back(&listener, &animator);
}

void CMarkerEventAnimator::StringEventDispatcher::remove(IMarkerEventListener & listener,
                                                         CMarkerEventAnimator & animator) {
    auto const at = std::find(mListeners.begin(), mListeners.end(), std::make_pair(&listener, &animator));
    if (at != mListeners.end()) mListeners.erase(at);
}

void CMarkerEventAnimator::StringEventDispatcher::dispatch(float time, std::string const & value) {
    // By index: a listener may register or unregister while it hears.
    for (size_t i = 0; i < mListeners.size(); ++i) {
        // The entry is copied before the call, since a listener removing itself erases it from the
        // vector.
        auto const entry = mListeners[i];
        entry.first->onEvent(*entry.second, time, value);
    }
}

CMarkerEventAnimator::CMarkerEventAnimator(brelix::anim_bundle const & bundle, eTimeType timeType,
                                           eNotifyMethod method, std::string const & trackName)
    : mTrackName(trackName), mSource(&bundle), mNotifyMethod(method) {
    createSequencer();
    setTimeType(timeType);
}

void CMarkerEventAnimator::setSource(brelix::anim_bundle const & bundle, eNotifyMethod method,
                                     std::string const & trackName) {
    mSource = &bundle;
    mNotifyMethod = method;
    mTrackName = trackName;
    createSequencer();
}

void CMarkerEventAnimator::setType(eNotifyMethod method) {
    mNotifyMethod = method;
    createSequencer();
}

void CMarkerEventAnimator::setTimeType(eTimeType timeType) {
    mTime.mode = timeType == TIME_LOOP ? brelix::time_controller<float>::MODE_LOOP
                                       : brelix::time_controller<float>::MODE_CLAMP;
}

void CMarkerEventAnimator::createSequencer() {
    // Resetting mLastLoop makes the first process call in loop mode count as a new period.
    mLastLoop = -1;
    // With no source, or a notify method other than the two below, the previous sequencer stays in
    // place.
    if (!mSource) return;
    StringKnots const & track = mSource->string_track(mTrackName);
    if (mNotifyMethod == NOTIFY_EVERY_KEY)
        mSequencer = std::make_shared<EveryKeySequencer>(track);
    else if (mNotifyMethod == NOTIFY_LATEST_KEY)
        mSequencer = std::make_shared<LatestKeySequencer>(track);
}

void CMarkerEventAnimator::process(float t) {
    // Held for the call: a listener may rebind this animator while it hears.
    std::shared_ptr<Sequencer> const sequencer = mSequencer;
    if (!sequencer) return;
    // The mapped clip time is stored as current, so the time controller reports where the last
    // call left off.
    float const c = mTime.map(t);
    mTime.current = c;
    sequencer->process(c);
    // The rewind follows this call's processing, so the new period's keys fire from the next call
    // on.
    if (mTime.mode == brelix::time_controller<float>::MODE_LOOP && mTime.loops != mLastLoop) {
        mLastLoop = mTime.loops;
        sequencer->rewind();
    }
}

void CMarkerEventAnimator::rewind() {
    if (mSequencer) mSequencer->rewind();
}

void CMarkerEventAnimator::registerListener(IMarkerEventListener & listener) {
    if (mSequencer) mSequencer->addListener(*this, listener);
}

void CMarkerEventAnimator::unregisterListener(IMarkerEventListener & listener) {
    if (mSequencer) mSequencer->removeListener(*this, listener);
}
