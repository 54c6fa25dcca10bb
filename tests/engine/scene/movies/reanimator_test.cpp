// Movies: the frame of the clock, the quad, packed and listed frames, the
// sound track, and damaged or empty movies.
#include "movie_fixture.h"

#include "engine/scene/reanimator/LooseFrameStream.h"
#include "engine/scene/reanimator/Reanimator.h"
#include "engine/scene/reanimator/Renderer.h"
#include "engine/scene/reanimator/SolidFrameStream.h"
#include "engine/sound/sound_interface.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using movietest::MovieTest;
using movietest::frameColour;
using movietest::packMovie;
namespace t = platform::testing::d3d9;
using reanimator::Reanimator;

// Movie tests that drive the player through the fixture's recording device and the settable test
// clock.
class Movies : public MovieTest {
protected:
    // Renders the player inside a scene of the test's and returns what it drew.
    std::vector<t::DrawData const *> renderedBy(Reanimator & movie) {
        // Clearing the log first makes draws() return only what this render produced.
        t::clearFrameLog();
        // The scene is opened here because render() draws into the caller's scene; present() opens
        // its own (see PresentClearsDepthAndDrawsInASceneOfItsOwn).
        device->BeginScene();
        movie.render();
        device->EndScene();
        return draws();
    }

    // The colour of the frame shown at a clock reading.
    D3DCOLOR shownAt(Reanimator & movie, double seconds) {
        // The clock is set before rendering because the player picks its frame from the clock at
        // render time.
        platform::testing::setTestClockSeconds(seconds);
        auto const drawn = renderedBy(movie);
        // Any draw count other than one yields 0. No frameColour equals 0, since its alpha is
        // always 0xFF.
        return drawn.size() == 1 ? shownColour(*drawn[0]) : 0;
    }
};

TEST_F(Movies, TheClockPicksTheFrame) {
    writeFile("intro.mov", packMovie(colouredFrames(30)));
    // The player is made at clock 100, so the cases' "after" values count from its start.
    platform::testing::setTestClockSeconds(100.0);
    Reanimator movie(*context, "intro.mov", "", 40);
    // 30 frames at 40 per frame gives 30 * 0.04 = 1.2 seconds.
    EXPECT_FLOAT_EQ(movie.duration(), 1.2f);
    struct Case {
        double after;
        int frame;
        bool playing;
    } const cases[] = {{0.0, 0, true},     {0.039, 0, true}, {0.04, 1, true},    {1.0, 25, true},
                       {1.159, 28, true},  {1.16, 29, false}, {60.0, 29, false}};
    for (Case const & c : cases) {
        EXPECT_EQ(shownAt(movie, 100.0 + c.after), frameColour(c.frame)) << c.after;
        EXPECT_EQ(movie.getRenderer()->getFrameIndex(), c.frame) << c.after;
        EXPECT_EQ(movie.isPlaying(), c.playing) << c.after;
        // time() keeps following the clock even after the movie stops, which is why the 60.0 case
        // holds.
        EXPECT_NEAR(movie.time(), c.after, 1e-3) << c.after;
    }
    // Back to the start: the clock, not the frames already shown.
    movie.getRenderer()->seekBegin();
    // The clock last read 160.0. After the seek, 160.02 is 0.02 seconds into the movie, which is
    // frame 0.
    EXPECT_EQ(shownAt(movie, 160.02), frameColour(0));
}

TEST_F(Movies, ShortMoviesStopAfterTheirLastFrame) {
    writeFile("one.mov", packMovie(colouredFrames(1)));
    writeFile("two.mov", packMovie(colouredFrames(2)));
    Reanimator one(*context, "one.mov", "", 40);
    Reanimator two(*context, "two.mov", "", 40);
    EXPECT_TRUE(one.isPlaying());
    renderedBy(one);
    // A one-frame movie is playing only until its first render, which already shows its last
    // frame.
    EXPECT_FALSE(one.isPlaying());

    renderedBy(two);
    EXPECT_TRUE(two.isPlaying());
    platform::testing::advanceTestClock(0.04);
    renderedBy(two);
    // Two frames stop once frame 1, the last, is shown 0.04 seconds in.
    EXPECT_FALSE(two.isPlaying());
}

TEST_F(Movies, AFrameTimeOfZeroShowsTheLastFrame) {
    writeFile("still.mov", packMovie(colouredFrames(3)));
    Reanimator movie(*context, "still.mov", "", 0);
    EXPECT_EQ(movie.duration(), 0.0f);
    // With a frame time of 0, the first render jumps to the last frame (index 2).
    EXPECT_EQ(shownAt(movie, 0.0), frameColour(2));
    EXPECT_FALSE(movie.isPlaying());
}

TEST_F(Movies, TheQuadShowsTheImageInTheCornerOfItsTexture) {
    writeFile("wide.mov", packMovie({bmpOf(640, 480, frameColour(0))}));
    Reanimator movie(*context, "wide.mov", "", 40);
    // The set colour becomes every vertex's diffuse, checked at byte 12 below.
    movie.setColor(0x80FFFFFF);
    auto const drawn = renderedBy(movie);
    ASSERT_EQ(drawn.size(), 1u);
    t::DrawData const & draw = *drawn[0];
    EXPECT_EQ(draw.primitiveType, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draw.primitiveCount, 2u);
    // 0x142 is XYZ | DIFFUSE | TEX1: 12 bytes of position, 4 of colour and 8 of texture
    // coordinates, which makes 24.
    EXPECT_EQ(draw.fvf, 0x142u);
    ASSERT_EQ(draw.stream(0)->stride, 24u);
    // x, y, z, diffuse, u, v: 640 x 480 sits in 1024 x 512.
    float const corners[4][5] = {{-1, 1, 0, 0}, {-1, -1, 0, 0.9375f}, {1, 1, 0.625f, 0}, {1, -1, 0.625f, 0.9375f}};
    for (int n = 0; n < 4; ++n) {
        t::StreamData const & s = *draw.stream(0);
        EXPECT_EQ(s.floatAt(n, 0), corners[n][0]);
        EXPECT_EQ(s.floatAt(n, 4), corners[n][1]);
        EXPECT_EQ(s.floatAt(n, 8), 0.5f);
        EXPECT_EQ(s.dwordAt(n, 12), 0x80FFFFFFu);
        EXPECT_EQ(s.floatAt(n, 16), corners[n][2]);
        EXPECT_EQ(s.floatAt(n, 20), corners[n][3]);
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The quad is given in clip space from -1 to 1, so the matrix stays the identity.
    EXPECT_EQ(draw.effect->find("matrix_world_view_projection")->as<D3DXMATRIX>(), identity);
    // The effect lets go of the frame after the draw.
    IDirect3DBaseTexture9 * held = nullptr;
    // GetTexture would add a reference to a bound texture; a null result has none to release.
    getEffect("video_playback.fx")->GetTexture("tex_0", &held);
    EXPECT_EQ(held, nullptr);
}

TEST_F(Movies, PresentClearsDepthAndDrawsInASceneOfItsOwn) {
    writeFile("m.mov", packMovie(colouredFrames(2)));
    Reanimator movie(*context, "m.mov", "", 40);
    t::clearFrameLog();
    // present() is the only call, so the recorded calls show its full sequence.
    movie.present();
    std::vector<t::Op> calls;
    for (t::CallRecord const & call : t::currentFrame().calls)
        if (call.op == t::Op::Clear || call.op == t::Op::BeginScene || call.op == t::Op::EndScene ||
            call.op == t::Op::DrawPrimitiveUP || call.op == t::Op::Present)
            calls.push_back(call.op);
    // Present is in the filter but not in the expected list, so present() never calls the device's
    // Present.
    EXPECT_EQ(calls, (std::vector<t::Op>{t::Op::Clear, t::Op::BeginScene, t::Op::DrawPrimitiveUP, t::Op::EndScene}));
    t::CallRecord const & clear = *t::currentFrame().find(t::Op::Clear).front();
    // The clear covers depth and stencil but not the target, so the picture underneath stays.
    EXPECT_EQ(clear.args[1], D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    EXPECT_EQ(static_cast<DWORD>(clear.args[2]), 0xFFFF8000u);
}

TEST_F(Movies, AFrameIsLoadedAgainAfterADeviceLoss) {
    writeFile("m.mov", packMovie(colouredFrames(2)));
    Reanimator movie(*context, "m.mov", "", 40);
    EXPECT_EQ(shownAt(movie, 0.0), frameColour(0));
    movie.getRenderer()->onLostDevice();
    // After a loss the index is -1, so the next render loads frame 0 again instead of trusting the
    // released texture.
    EXPECT_EQ(movie.getRenderer()->getFrameIndex(), -1);
    EXPECT_EQ(shownAt(movie, 0.0), frameColour(0));
}

TEST_F(Movies, ListedFramesLoadBehindTheirPrefix) {
    std::vector<std::string> const images = colouredFrames(3);
    for (int n = 0; n < 3; ++n) writeFile("frames/shot" + std::to_string(n) + ".bmp", images[n]);
    // The CRLF ending and the blank line are skipped. Each name is read behind the prefix
    // "frames/".
    writeFile("movie.lst", "shot0.bmp\r\n\nshot1.bmp\nshot2.bmp");
    Reanimator movie(*context, "movie.lst", "", 100, "frames/");
    // 3 frames at 100 per frame gives 0.3 seconds. So 0.15 shows frame 1, and 0.25 shows frame 2,
    // the last one, which stops playback.
    EXPECT_FLOAT_EQ(movie.duration(), 0.3f);
    EXPECT_EQ(shownAt(movie, 0.0), frameColour(0));
    EXPECT_EQ(shownAt(movie, 0.15), frameColour(1));
    EXPECT_EQ(shownAt(movie, 0.25), frameColour(2));
    EXPECT_FALSE(movie.isPlaying());

    // Several blank lines in a row and the trailing newline add no names.
    std::istringstream list("a.bmp\r\n\n\nb.bmp\n");
    reanimator::LooseFrameStream stream(*context, list, "x/");
    EXPECT_EQ(stream.getNames(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    int width = 0, height = 0;
    stream.getFrameInfo(width, height);  // a.bmp does not exist
    // With the first listed file unreadable, the stream reports 320 x 240.
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
}

TEST_F(Movies, MoviesThatCannotPlayShowNothing) {
    writeFile("empty.mov", packMovie({}));
    writeFile("short.mov", "MOV1");
    std::string huge = packMovie(colouredFrames(1));
    // Bytes 4 to 7 hold the frame count that put32 writes little-endian after the 4-byte header
    // word.
    huge[4] = huge[5] = huge[6] = huge[7] = '\xff';  // 2^32 - 1 frames in a small file
    writeFile("huge.mov", huge);
    ChannelCapture errors("error");
    // The four files are: missing, zero frames, only the header word, and a count far larger than
    // the file. Each gives a player that is stopped, has zero duration and draws nothing.
    for (char const * path : {"missing.mov", "empty.mov", "short.mov", "huge.mov"}) {
        Reanimator movie(*context, path, "", 40);
        EXPECT_FALSE(movie.isPlaying()) << path;
        EXPECT_EQ(movie.duration(), 0.0f) << path;
        EXPECT_TRUE(renderedBy(movie).empty()) << path;
    }
    EXPECT_TRUE(errors.contains("'huge.mov': packed movie: a table of 4294967295 frames does not fit in"))
        << errors.text();
    EXPECT_TRUE(errors.contains("'short.mov': packed movie: 4 bytes are too few for its header")) << errors.text();

    // A list file that cannot be read leaves no renderer at all, yet the player's queries still
    // answer.
    Reanimator unlisted(*context, "missing.lst", "", 40, "");
    EXPECT_EQ(unlisted.getRenderer(), nullptr);
    EXPECT_FALSE(unlisted.isPlaying());
    EXPECT_EQ(unlisted.time(), 0.0f);
    EXPECT_TRUE(renderedBy(unlisted).empty());
}

TEST_F(Movies, FramesOutsideTheFileOrUndecodableDrawWithoutATexture) {
    std::vector<std::string> images = colouredFrames(3);
    images[1] = "not an image";
    std::string movie = packMovie(images);
    // Frame 2's size reaches past the end of the file.
    movie[8 + 2 * 8 + 4] = '\xff';
    // A frame's table entry sits at 8 + 8 * n and holds its offset, then its size. Writing the
    // size's top byte as 0x7f makes it at least 0x7F000000, far past the file's end.
    movie[8 + 2 * 8 + 7] = '\x7f';
    writeFile("broken.mov", movie);
    // At 10 per frame, 0.01 shows frame 1, which cannot be decoded, and 0.02 shows frame 2, which
    // lies outside the file.
    Reanimator player(*context, "broken.mov", "", 10);
    EXPECT_EQ(shownAt(player, 0.0), frameColour(0));
    EXPECT_EQ(shownAt(player, 0.01), 0u);
    EXPECT_EQ(shownAt(player, 0.02), 0u);
    // The 0 results above come from a draw made without a texture, not from a missing draw.
    EXPECT_EQ(renderedBy(player).size(), 1u);
}

TEST_F(Movies, TheSoundTrackStartsAndStopsWithThePlayer) {
    writeFile("m.mov", packMovie(colouredFrames(2)));
    writeFile("music/intro.ogg", soundtest::oggImage(soundtest::toneSamples(44100, 2, 44100), 2, 44100));
    ASSERT_NE(openSound(), nullptr);
    // The window handle only has to be non-null for the test sound factory.
    CDirectSoundBundle::init(soundFactory->get_directsound(0, reinterpret_cast<HWND>(1), DSSCL_PRIORITY), "music/");
    {
        Reanimator movie(*context, "m.mov", "intro.ogg", 40);
        ASSERT_TRUE(movie.getSoundTrack());
        EXPECT_TRUE(movie.getSoundTrack()->is_playing());
        // While the movie lives its track is the only live sound buffer; destroying the movie
        // frees it.
        EXPECT_EQ(platform::testing::liveSoundBuffers(), 1u);
    }
    EXPECT_EQ(platform::testing::liveSoundBuffers(), 0u);

    // Without a sound id there is no track.
    Reanimator silent(*context, "m.mov", "", 40);
    // An empty sound id gives no track at all.
    EXPECT_FALSE(silent.getSoundTrack());
}

}  // namespace
