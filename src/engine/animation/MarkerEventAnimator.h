#pragma once
// Turns a string track of a bundle (markers) into events for listeners as
// its clip time advances.
#include "brelix/time_controller.h"
#include "engine/animation/MarkerEventListener.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brelix {
class anim_bundle;
}

class CMarkerEventAnimator {
public:
    // 1 loops the clip time; any other value clamps it.
    enum eTimeType { TIME_CLAMP = 0, TIME_LOOP = 1 };
    // NOTIFY_EVERY_KEY: every key passed since the last call, once each;
    // NOTIFY_LATEST_KEY: the key reached, when later than the last fired.
    enum eNotifyMethod { NOTIFY_EVERY_KEY = 0, NOTIFY_LATEST_KEY = 1 };

    // The listeners of a sequencer, in registration order, each with the
    // animator it hears.
    class StringEventDispatcher {
    public:
        void add(IMarkerEventListener & listener, CMarkerEventAnimator & animator);
        void remove(IMarkerEventListener & listener, CMarkerEventAnimator & animator);
        void dispatch(float time, std::string const & value);
        size_t size() const { return mListeners.size(); }

    private:
        std::vector<std::pair<IMarkerEventListener *, CMarkerEventAnimator *>> mListeners;
    };

    class Sequencer {
    public:
        virtual ~Sequencer() = default;
        virtual void process(float t) = 0;
        virtual void rewind() = 0;
        virtual void addListener(CMarkerEventAnimator & animator, IMarkerEventListener & listener) = 0;
        virtual void removeListener(CMarkerEventAnimator & animator, IMarkerEventListener & listener) = 0;
    };

    template <class S>
    class SequencerEmbed : public Sequencer {
    public:
        template <class Knots>
        explicit SequencerEmbed(Knots const & knots) : mSequencer(knots) {}
        void process(float t) override { mSequencer.process(t); }
        void rewind() override { mSequencer.rewind(); }
        void addListener(CMarkerEventAnimator & animator, IMarkerEventListener & listener) override {
            mSequencer.dispatcher().add(listener, animator);
        }
        void removeListener(CMarkerEventAnimator & animator, IMarkerEventListener & listener) override {
            mSequencer.dispatcher().remove(listener, animator);
        }

    private:
        S mSequencer;
    };

    CMarkerEventAnimator() = default;
    // A missing track is brelix_error.
    CMarkerEventAnimator(brelix::anim_bundle const & bundle, eTimeType timeType, eNotifyMethod method,
                         std::string const & trackName);

    // Both rebuild the sequencer; listeners registered with the old one are
    // not carried over.
    void setSource(brelix::anim_bundle const & bundle, eNotifyMethod method, std::string const & trackName);
    void setType(eNotifyMethod method);
    void setTimeType(eTimeType timeType);

    // Maps t to clip time and dispatches the markers reached. In loop mode
    // the sequencer is rewound after the first call of each new period, so
    // that period's keys fire from the next call on.
    void process(float t);
    void rewind();
    void registerListener(IMarkerEventListener & listener);
    void unregisterListener(IMarkerEventListener & listener);

    brelix::time_controller<float> & timeController() { return mTime; }
    bool hasSequencer() const { return static_cast<bool>(mSequencer); }

private:
    void createSequencer();

    brelix::time_controller<float> mTime;
    // Copies share the sequencer.
    std::shared_ptr<Sequencer> mSequencer;
    std::string mTrackName;
    brelix::anim_bundle const * mSource = nullptr;
    eNotifyMethod mNotifyMethod = NOTIFY_EVERY_KEY;
    int mLastLoop = -1;
};
