#pragma once
// The process clock: seconds of the performance counter, sampled by tick().
// Created on the first getClock and never destroyed; nobody owns it. Ticked
// and read on the game's main thread only. Tests set its value with
// tick(seconds), or drive the performance counter with the platform's test
// clock and tick().

// Something advanced once per frame.
class IFrameSynchronized {
public:
    virtual ~IFrameSynchronized() = 0;
    virtual void tick() = 0;
};

class CSystemClock : public IFrameSynchronized {
public:
    // The process clock, created (and ticked once) on the first call.
    static CSystemClock & getClock();

    ~CSystemClock() override;
    // Samples the performance counter.
    void tick() override;
    // Sets the value directly.
    void tick(float seconds);
    float value() const { return mValue; }

    float getSecsPerFrame() const { return 0.01f; }
    void reset() {}

private:
    CSystemClock();
    CSystemClock(CSystemClock const &) = delete;
    CSystemClock & operator=(CSystemClock const &) = delete;

    static CSystemClock * mSingleInstance;

    float mValue;
};
