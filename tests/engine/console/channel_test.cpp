/*
 * Tests the con console. Channels opened by name collect pieces of a line and, on endl, hand them
 * to a rendering context as name, "> ", text and line break. Most tests build a TestConsole over a
 * RecordingContext that records every piece, so expectations are lists of pieces or their joined
 * text. A line first passes the channel's filter, then goes to the channel's own context or else
 * the console default, and it is dropped when neither is set. The console owns contexts registered
 * per channel and destroys them when they are replaced or when it is destroyed, while the default
 * and flushable contexts stay the caller's.
 */
#include <gtest/gtest.h>

#include "support/recording_context.h"

#include <d3dx9math.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <type_traits>

static_assert(!std::is_copy_constructible<con::CConsole>::value, "the console owns its channels and contexts");
static_assert(!std::is_copy_assignable<con::CConsole>::value, "the console owns its channels and contexts");

namespace {

// Keeps lines whose text does not contain a word; remembers what it was asked.
class DropWord : public con::IFilter {
public:
    explicit DropWord(std::string word) : mWord(std::move(word)) {}
    // Records the channel name and text of every line it is asked about, then rejects lines that
    // contain the word.
    bool accept(con::CChannel & channel, std::string const & text) override {
        asked.push_back(channel.getName() + ":" + text);
        return text.find(mWord) == std::string::npos;
    }
    std::vector<std::string> asked;

private:
    std::string mWord;
};

}  // namespace

TEST(ConsoleChannel, LineReachesTheSinkAsNamePromptTextAndLineBreak) {
    RecordingContext sink;
    TestConsole console(sink);
    con::CChannel & channel = console.openChannel("resource");

    channel << "loaded " << 3 << " files" << con::endl;
    channel.endl();  // an empty line still has all four pieces
    // Text without endl is held until the next endl sends it.
    channel << "tail";
    channel.endl();

    // Three lines give twelve pieces, four per line.
    std::vector<std::string> const expected = {"resource", "> ", "loaded 3 files", "\n",
                                               "resource", "> ", "",               "\n",
                                               "resource", "> ", "tail",           "\n"};
    EXPECT_EQ(sink.pieces, expected);
}

TEST(ConsoleChannel, FormatsValuesLikeTheLibraryExpects) {
    D3DXMATRIX const matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -16.125f);
    struct Case {
        char const * what;
        std::function<void(con::CChannel &)> append;
        std::string expected;
    };
    // Floats are written with two decimals, and vectors, quaternions and colours as a
    // parenthesised list separated by spaces.
    Case const cases[] = {
        {"text", [](con::CChannel & c) { c << "abc" << std::string("def"); }, "abcdef"},
        {"char", [](con::CChannel & c) { c << 'x' << '!'; }, "x!"},
        {"int", [](con::CChannel & c) { c << INT_MIN << ' ' << 0 << ' ' << 42; }, "-2147483648 0 42"},
        {"unsigned int", [](con::CChannel & c) { c << UINT_MAX; }, "4294967295"},
        {"unsigned long", [](con::CChannel & c) { c << 4000000000UL; }, "4000000000"},
        {"float", [](con::CChannel & c) { c << 3.14159f << ' ' << -2.0f << ' ' << 0.125f; }, "3.14 -2.00 0.12"},
        // Wider than any small fixed buffer.
        {"huge float", [](con::CChannel & c) { c << FLT_MAX; }, "340282346638528859811704183484516925440.00"},
        {"vector2", [](con::CChannel & c) { c << D3DXVECTOR2(1.5f, -2); }, "(1.50 -2.00)"},
        {"vector3", [](con::CChannel & c) { c << D3DXVECTOR3(0, 1, 2.25f); }, "(0.00 1.00 2.25)"},
        {"vector4", [](con::CChannel & c) { c << D3DXVECTOR4(1, 2, 3, 4); }, "(1.00 2.00 3.00 4.00)"},
        {"quaternion", [](con::CChannel & c) { c << D3DXQUATERNION(0, 0, 0.5f, 1); }, "(0.00 0.00 0.50 1.00)"},
        {"colour in r g b a order", [](con::CChannel & c) { c << D3DXCOLOR(0.25f, 0.5f, 0.75f, 1); },
         "(0.25 0.50 0.75 1.00)"},
        {"matrix row by row",
         [&](con::CChannel & c) { c << matrix; },
         "(1.00 2.00 3.00 4.00;\n 5.00 6.00 7.00 8.00;\n 9.00 10.00 11.00 12.00;\n 13.00 14.00 15.00 -16.12)\n"},
        {"huge vector",
         [](con::CChannel & c) { c << D3DXVECTOR4(FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX); },
         "(340282346638528859811704183484516925440.00 -340282346638528859811704183484516925440.00 "
         "340282346638528859811704183484516925440.00 -340282346638528859811704183484516925440.00)"},
    };
    // Each case gets a fresh console and sink, so its text is the third of four pieces.
    for (Case const & c : cases) {
        RecordingContext sink;
        TestConsole console(sink);
        con::CChannel & channel = console.openChannel("debug");
        c.append(channel);
        channel.endl();
        // ASSERT ends the test before pieces[2] could be read from a shorter list.
        ASSERT_EQ(sink.pieces.size(), 4u) << c.what;
        EXPECT_EQ(sink.pieces[2], c.expected) << c.what;
    }
}

TEST(ConsoleChannel, PrefixedWriteIgnoresThePrefix) {
    RecordingContext sink;
    TestConsole console(sink);
    // The first argument of the two-argument write has no effect on what is written.
    console.openChannel("lua").write("ignored prefix", "message");
    EXPECT_EQ(sink.text(), "lua> message\n");
}

TEST(Console, DropsLinesUntilTheDefaultContextIsSetThenTheSameChannelsReachIt) {
    TestConsole console;
    con::CChannel & early = console.openChannel("error");
    // With no default context the line is discarded, not kept for later.
    early << "lost" << con::endl;

    RecordingContext sink;
    console.setDefaultRenderingContext(sink);
    EXPECT_EQ(console.getDefaultRenderingContext(), &sink);
    // A channel opened before the default was set still reaches it.
    early << "kept" << con::endl;
    console.openChannel("info") << "also" << con::endl;
    EXPECT_EQ(sink.text(), "error> kept\ninfo> also\n");

    RecordingContext other;
    console.setDefaultRenderingContext(other);
    // Changing the default redirects channels that are already open.
    early << "moved" << con::endl;
    EXPECT_EQ(other.text(), "error> moved\n");
}

TEST(Console, NamesAreExactAndCaseSensitive) {
    TestConsole console;
    con::CChannel & lua = console.openChannel("lua");
    // Reopening the same name returns the same channel object.
    EXPECT_EQ(&console.openChannel("lua"), &lua);
    con::CChannel & LUA = console.openChannel("LUA");
    EXPECT_NE(&LUA, &lua);
    EXPECT_EQ(LUA.getName(), "LUA");
    EXPECT_EQ(&console.openChannel("LUA"), &LUA);
}

TEST(Console, ClosedChannelIsReopenedFresh) {
    RecordingContext sink;
    TestConsole console(sink);
    con::CChannel & gui = console.openChannel("gui");
    gui << "half a line";
    // Closing discards the pending "half a line", so the reopened channel starts empty.
    gui.close();
    console.openChannel("gui").endl();
    EXPECT_EQ(sink.text(), "gui> \n");

    // A channel the console does not hold is left alone.
    con::CChannel stranger(console, "stranger", &sink, nullptr);
    // Closing a channel the console does not hold does nothing, and the stranger keeps writing.
    console.closeChannel(stranger);
    stranger << "still here" << con::endl;
    EXPECT_EQ(sink.pieces.back(), "\n");
    EXPECT_EQ(sink.pieces[sink.pieces.size() - 2], "still here");
}

TEST(Console, FiltersDropLinesAndTheDefaultFilterReachesOnlyLaterChannels) {
    RecordingContext sink;
    TestConsole console(sink);
    DropWord noSecrets("secret");
    con::CChannel & before = console.openChannel("before");
    // Setting a default filter leaves channels that are already open unfiltered.
    console.setDefaultFilter(noSecrets);
    EXPECT_EQ(console.getDefaultFilter(), &noSecrets);
    con::CChannel & after = console.openChannel("after");
    EXPECT_EQ(before.getFilter(), nullptr);
    EXPECT_EQ(after.getFilter(), &noSecrets);

    before << "secret 1" << con::endl;
    after << "secret 2" << con::endl;
    after << "public" << con::endl;  // the rejected line left nothing pending
    EXPECT_EQ(sink.text(), "before> secret 1\nafter> public\n");
    // The filter was asked only about the after channel, once for each line.
    EXPECT_EQ(noSecrets.asked, (std::vector<std::string>{"after:secret 2", "after:public"}));

    DropWord noNoise("noise");
    // A filter set directly on a channel applies from its next line.
    before.setFilter(noNoise);
    before << "noise" << con::endl;
    EXPECT_EQ(sink.text(), "before> secret 1\nafter> public\n");
}

TEST(Console, ChannelContextReplacesTheDefaultForThatChannelOnly) {
    RecordingContext fallback;
    TestConsole console(fallback);
    con::CChannel & error = console.openChannel("error");

    bool firstDestroyed = false;
    auto first = std::make_unique<RecordingContext>("first", nullptr, &firstDestroyed);
    RecordingContext & firstSink = *first;
    // The console takes ownership of the context; the reference kept here is only for reading it
    // back.
    console.setChannelRenderingContext("error", std::move(first));
    // Registered for "warning" before any channel of that name is open.
    console.setChannelRenderingContext("warning", std::make_unique<RecordingContext>());
    EXPECT_EQ(error.getRenderingContext(), &firstSink);

    error << "to first" << con::endl;
    // A channel without a context of its own falls back to the default.
    console.openChannel("info") << "to default" << con::endl;
    EXPECT_EQ(firstSink.text(), "error> to first\n");
    EXPECT_EQ(fallback.text(), "info> to default\n");

    // The channel opened by the registration writes into its own context.
    auto * warningSink = static_cast<RecordingContext *>(console.openChannel("warning").getRenderingContext());
    console.openChannel("warning") << "w" << con::endl;
    EXPECT_EQ(warningSink->text(), "warning> w\n");

    // Replacing destroys the old context; nothing reaches it afterwards.
    std::vector<std::string> events;
    auto second = std::make_unique<RecordingContext>("second", &events);
    RecordingContext & secondSink = *second;
    // firstSink is also listed as flushable before it gets replaced.
    console.addFlushableRenderingContext(firstSink);
    console.setChannelRenderingContext("error", std::move(second));
    // Replacing a channel context destroys the old owned one.
    EXPECT_TRUE(firstDestroyed);
    error << "to second" << con::endl;
    EXPECT_EQ(secondSink.text(), "error> to second\n");
    console.flush();  // the destroyed context is no longer flushable
}

TEST(Console, RemovedContextGoesBackToTheCallerAndItsChannelsFollowTheDefault) {
    RecordingContext fallback;
    TestConsole console(fallback);
    // Removing a name with no registered context returns null.
    EXPECT_EQ(console.removeRenderingContext("nothing"), nullptr);

    bool destroyed = false;
    auto own = std::make_unique<RecordingContext>("own", nullptr, &destroyed);
    RecordingContext * ownSink = own.get();
    console.setChannelRenderingContext("resource", std::move(own));
    con::CChannel & resource = console.openChannel("resource");
    con::CChannel & borrower = console.openChannel("borrower");
    // The borrower writes into the owned context without owning it.
    borrower.setRenderingContext(*ownSink);
    resource << "first" << con::endl;

    std::unique_ptr<con::IConsoleRenderingContext> back = console.removeRenderingContext("resource");
    // Removal hands back the same object without destroying it.
    ASSERT_EQ(back.get(), ownSink);
    EXPECT_FALSE(destroyed);
    // A second removal finds nothing.
    EXPECT_EQ(console.removeRenderingContext("resource"), nullptr);

    back.reset();  // the caller may destroy it at once
    EXPECT_TRUE(destroyed);
    resource << "second" << con::endl;
    borrower << "third" << con::endl;
    // Both channels that wrote to the removed context now fall back to the default.
    EXPECT_EQ(fallback.text(), "resource> second\nborrower> third\n");

    // Channels opened later use the default too.
    console.closeChannel(resource);
    console.openChannel("resource") << "fourth" << con::endl;
    // The fourth line is the second-to-last piece, just before the line break.
    EXPECT_EQ(fallback.pieces[fallback.pieces.size() - 2], "fourth");
}

TEST(Console, FlushesFlushableContextsInOrderOfAddition) {
    std::vector<std::string> events;
    RecordingContext a("a", &events), b("b", &events);
    TestConsole console;
    console.addFlushableRenderingContext(a);
    console.addFlushableRenderingContext(b);
    // Adding the same context twice keeps both entries, so it is flushed twice.
    console.addFlushableRenderingContext(a);
    console.flush();
    // Flush order follows the order of addition, duplicates included.
    EXPECT_EQ(events, (std::vector<std::string>{"flush a", "flush b", "flush a"}));

    events.clear();
    console.removeFlushableRenderingContext(a);  // every entry of it
    console.flush();
    EXPECT_EQ(events, (std::vector<std::string>{"flush b"}));
}

TEST(Console, DestructionDestroysChannelContextsButNotTheGamesOwn) {
    bool channelContextDestroyed = false, defaultDestroyed = false, flushableDestroyed = false;
    {
        RecordingContext fallback("default", nullptr, &defaultDestroyed);
        RecordingContext flushable("flushable", nullptr, &flushableDestroyed);
        {
            TestConsole console(fallback);
            console.addFlushableRenderingContext(flushable);
            console.setChannelRenderingContext("gui", std::make_unique<RecordingContext>("", nullptr,
                                                                                         &channelContextDestroyed));
            console.openChannel("gui") << "x" << con::endl;
        }
        // Leaving the console's scope destroyed the context it owned for gui.
        EXPECT_TRUE(channelContextDestroyed);
        // The default and flushable contexts outlive the console because they belong to the test.
        EXPECT_FALSE(defaultDestroyed);
        EXPECT_FALSE(flushableDestroyed);
    }
}

TEST(Console, ProcessConsoleIsOneInstanceReachedByName) {
    // getConsole returns the same process-wide console on every call.
    con::CConsole * console = con::CConsole::getConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(con::CConsole::getConsole(), console);
    // The free getChannel and the static one reach the same channel as openChannel on the console.
    EXPECT_EQ(&con::getChannel("info"), &console->openChannel("info"));
    EXPECT_EQ(&con::CConsole::getChannel("info"), &con::getChannel("info"));

    // The process-wide console keeps what it is given: put the old default back.
    static con::CConsoleRenderingContextDelegator dropAll(nullptr);
    con::IConsoleRenderingContext * previous = console->getDefaultRenderingContext();
    RecordingContext sink;
    console->setDefaultRenderingContext(sink);
    con::getChannel("info") << "hello " << 7u << con::endl;
    // Restores the earlier default, or installs dropAll when there was none.
    console->setDefaultRenderingContext(previous ? *previous : dropAll);
    EXPECT_EQ(sink.text(), "info> hello 7\n");
}
