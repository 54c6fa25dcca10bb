// Device selection, contexts, timer periods and the words of sound failures.
#include "support/sound_fixtures.h"

#include "engine/sound/ds9_factory.h"
#include "engine/sound/dsound_context.h"
#include "engine/sound/dsound_error.h"

#include <stdexcept>

using namespace soundtest;
using directsound::ds9_factory;
using platform::testing::SoundDevice;

namespace {

// An arbitrary window handle; the tests only pass it to get_directsound and never use it as a real
// window.
HWND const window = reinterpret_cast<HWND>(0x1234);

// Builds a device record whose GUID varies with tag in Data1 and in the last byte of Data4, so
// records can be told apart (Headset, tag 2, is checked through Data4[7]); create sets what
// opening that device returns, so a test can make one device fail.
SoundDevice named(char const * description, uint8_t tag, HRESULT create = S_OK) {
    SoundDevice d;
    d.hasGuid = true;
    d.guid = {0x11110000u + tag, 1, 2, {3, 4, 5, 6, 7, 8, 9, tag}};
    d.description = description;
    d.module = "mod";
    d.createResult = create;
    return d;
}

// A record with no GUID set, standing for the primary driver; the factory lists it with is_default
// equal to 1.
SoundDevice primary() {
    SoundDevice d;
    d.description = "Primary Sound Driver";
    return d;
}

class DeviceTest : public SoundTest {};

}  // namespace

TEST_F(DeviceTest, DeviceNumbersCountFromOneAndZeroOrBeyondTheListMeanThePrimaryDriver) {
    // The first named device cannot be opened, which shows which record a number picks.
    platform::testing::setSoundDevices({primary(), named("Speakers", 1, DSERR_NODRIVER), named("Headset", 2)});
    ds9_factory factory;
    // All three records are listed in the order given, the primary one included.
    ASSERT_EQ(factory.devices().size(), 3u);
    EXPECT_EQ(factory.devices()[0].is_default, 1);
    EXPECT_EQ(factory.devices()[1].is_default, 0);
    EXPECT_EQ(factory.devices()[2].description, "Headset");
    EXPECT_EQ(factory.devices()[2].guid.Data4[7], 2);

    // Device 0 opens the record marked is_default; numbers from 1 pick devices()[n - 1].
    directsound::dsound_context * primaryContext = factory.get_directsound(0, window, DSSCL_PRIORITY);
    ASSERT_NE(primaryContext, nullptr);
    // 4 is past the three-entry list, so it falls back to the primary driver and returns the very
    // context already opened for 0, not a new one.
    EXPECT_EQ(factory.get_directsound(4, window, DSSCL_PRIORITY), primaryContext);
    // 1 is devices()[0], the primary record itself, so the same context comes back.
    EXPECT_EQ(factory.get_directsound(1, window, DSSCL_PRIORITY), primaryContext);
    // 2 is Speakers, whose creation fails with DSERR_NODRIVER, so no context is returned.
    EXPECT_EQ(factory.get_directsound(2, window, DSSCL_PRIORITY), nullptr);
    directsound::dsound_context * headset = factory.get_directsound(3, window, DSSCL_PRIORITY);
    ASSERT_NE(headset, nullptr);
    EXPECT_NE(headset, primaryContext);
    // A repeated request returns the context already opened, even with a null window and another
    // cooperative level.
    EXPECT_EQ(factory.get_directsound(3, nullptr, DSSCL_NORMAL), headset);
}

// With no primary record, 0 has nothing to fall back on and yields null while 1 still opens the
// first record; with an empty list every number yields null.
TEST_F(DeviceTest, WithoutAPrimaryDriverOnlyNumberedDevicesOpen) {
    platform::testing::setSoundDevices({named("Speakers", 1)});
    ds9_factory factory;
    EXPECT_EQ(factory.get_directsound(0, window, DSSCL_PRIORITY), nullptr);
    EXPECT_NE(factory.get_directsound(1, window, DSSCL_PRIORITY), nullptr);

    platform::testing::setSoundDevices({});
    ds9_factory empty;
    EXPECT_EQ(empty.get_directsound(0, window, DSSCL_PRIORITY), nullptr);
    EXPECT_EQ(empty.get_directsound(1, window, DSSCL_PRIORITY), nullptr);
}

// get_instance returns the same factory on every call.
TEST_F(DeviceTest, ProcessFactoryIsCreatedOnceAndOpensTheDefaultDevice) {
    ds9_factory & factory = ds9_factory::get_instance();
    EXPECT_EQ(&ds9_factory::get_instance(), &factory);
    EXPECT_NE(factory.get_directsound(0, window, DSSCL_PRIORITY), nullptr);
}

TEST_F(DeviceTest, SpeakerConfigurationIsAppliedToDevicesOpenedAfterwards) {
    ds9_factory factory;
    // The configuration is set before the device opens and is read back from the opened device.
    factory.set_speaker_config(DSSPEAKER_HEADPHONE);
    directsound::dsound_context * context = factory.get_directsound(0, window, DSSCL_PRIORITY);
    ASSERT_NE(context, nullptr);
    DWORD config = 0;
    ASSERT_EQ(context->get_ds()->GetSpeakerConfig(&config), DS_OK);
    EXPECT_EQ(config, static_cast<DWORD>(DSSPEAKER_HEADPHONE));
    // get_caps returns the capabilities with their size field filled in, 96 here.
    EXPECT_EQ(context->get_caps().dwSize, 96u);
}

// setTimerCaps(2, 500) makes 2 the finest period and 500 the coarsest, so getTimerResolution
// clamps 0 up to 2 and 900 down to 500. An open context adds a period of 2 to those in effect, and
// it is gone once the factory is destroyed.
TEST_F(DeviceTest, ContextHoldsTheFinestTimerPeriodWhileItLives) {
    platform::testing::setTimerCaps(2, 500);
    EXPECT_EQ(directsound::getTimerResolution(0), 2u);
    EXPECT_EQ(directsound::getTimerResolution(900), 500u);
    std::vector<UINT> before = platform::testing::timerPeriodsInEffect();  // the process factory's, if any
    {
        ds9_factory factory;
        ASSERT_NE(factory.get_directsound(0, window, DSSCL_PRIORITY), nullptr);
        std::vector<UINT> during = before;
        during.push_back(2);
        EXPECT_EQ(platform::testing::timerPeriodsInEffect(), during);
    }
    EXPECT_EQ(platform::testing::timerPeriodsInEffect(), before);
    EXPECT_TRUE(errors.empty());
}

// With timeBeginPeriod and timeEndPeriod failing, the context still opens and closes; each failure
// only adds an error line naming the call, the method and the resolution, 3.
TEST_F(DeviceTest, TimerFailuresAreLoggedOnly) {
    platform::testing::setTimerCaps(3, 500);
    platform::testing::failTimerPeriods(true);
    {
        ds9_factory factory;
        EXPECT_NE(factory.get_directsound(0, window, DSSCL_PRIORITY), nullptr);
    }
    std::vector<std::string> expected = {
        "error> timeBeginPeriod in dsound_context::dsound_context() failed, timer resolution 3",
        "error> timeEndPeriod in dsound_context::~dsound_context() failed, timer resolution 3"};
    EXPECT_EQ(errors, expected);

    errors.clear();
    // A failing timeGetDevCaps is logged too, and getTimerResolution still returns.
    platform::testing::failTimerCaps(true);
    directsound::getTimerResolution(0);
    EXPECT_EQ(errors, std::vector<std::string>{"error> timeGetDevCaps in getTimerResolution failed"});
}

// dsound_error logs "error> " plus the message and throws a runtime_error holding the same
// message: the text, then the result's name and description in brackets. DSERR_INVALIDPARAM shows
// as E_INVALIDARG because DirectSound defines it as that value.
TEST_F(DeviceTest, SoundErrorsCarryTheResultNameAndDescriptionInLogAndException) {
    struct Case {
        HRESULT hr;
        char const * text;
        char const * message;
    };
    Case const cases[] = {
        {DSERR_BUFFERLOST, "static_sound::play: Failed",
         "static_sound::play: Failed (DSERR_BUFFERLOST: The buffer memory has been lost and must be restored. )"},
        {DSERR_INVALIDPARAM, "Error setting volume",
         "Error setting volume (E_INVALIDARG: An invalid parameter was passed. )"},
    };
    for (Case const & c : cases) {
        errors.clear();
        try {
            directsound::dsound_error(c.hr, c.text);
            // Reached only if dsound_error returned instead of throwing.
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (std::runtime_error const & e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(errors, std::vector<std::string>{std::string("error> ") + c.message});
    }
}

// create_buffer takes bytes, channels, rate, bits and flags; 176400 bytes is one second of 44100
// Hz stereo 16-bit sound, 44100 × 2 × 2.
TEST_F(DeviceTest, BuffersAreMadeInThePcmFormatAsked) {
    ds9_factory factory;
    directsound::dsound_context * context = factory.get_directsound(0, window, DSSCL_PRIORITY);
    ASSERT_NE(context, nullptr);
    IDirectSoundBuffer8 * buffer =
        directsound::query_ds8_buffer(context->create_buffer(176400, 2, 44100, 16, directsound::static_buffer_flags));
    ASSERT_NE(buffer, nullptr);
    void * data = nullptr;
    DWORD size = 0;
    // Locking the whole buffer reports the full requested size.
    ASSERT_EQ(buffer->Lock(0, 0, &data, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(size, 176400u);
    buffer->Unlock(data, size, nullptr, 0);
    // Release returning 0 shows the test held the last reference.
    EXPECT_EQ(buffer->Release(), 0u);

    // No size means no format, which the device refuses.
    EXPECT_EQ(context->create_buffer(0, 2, 44100, 16, directsound::static_buffer_flags), nullptr);
    // 12 bits per sample is refused, so no buffer comes back.
    EXPECT_EQ(context->create_buffer(4000, 2, 44100, 12, directsound::static_buffer_flags), nullptr);
    // Only the next creation fails, so an otherwise valid request yields null.
    platform::testing::failNextSoundBuffer(DSERR_OUTOFMEMORY);
    EXPECT_EQ(context->create_buffer(4000, 2, 44100, 16, directsound::static_buffer_flags), nullptr);
    // None of the failed creations leaves a buffer alive.
    EXPECT_EQ(platform::testing::liveSoundBuffers(), 0u);
}
