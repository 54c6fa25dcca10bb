/*
 * Checks the Win32 console rendering contexts against a platform test layer that records each
 * console write with its attribute, and also debugger output, monitor layout and the console
 * window's placement. SetUp asserts that no console is allocated and starts capturing writes.
 * TearDown stops capturing, restores the monitors and kernel32 lookup, and expects the console
 * count to be back at zero, so every test must destroy every context it makes. The tests cover how
 * writes are split and cut at zero bytes, colours and their restoration, the console's shared
 * lifetime across contexts and copies, debugger output, and where the console window goes on
 * several monitors.
 */
#include <gtest/gtest.h>

#include "engine/console/ConsoleRenderingContexts.h"
#include "support/recording_context.h"

#include "platform/testing.h"

namespace {

using platform::testing::ConsoleWrite;

// Window handle given to every context; the placement test compares it with the console window's
// insertAfter.
HWND const kGameWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4000));
// Attribute each uncoloured write must carry: red, green and blue foreground bits, no background
// bits.
WORD const kPlain = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

// Captures the process console and debugger output; puts the monitors back.
class ConsoleContexts : public ::testing::Test {
protected:
    void SetUp() override {
        // Fails here if an earlier test left a console allocated, rather than letting this test
        // share it.
        ASSERT_EQ(platform::testing::allocatedConsoleCount(), 0);
        platform::testing::captureConsoleOutput(true);
        platform::testing::clearConsoleOutput();
    }
    void TearDown() override {
        platform::testing::captureConsoleOutput(false);
        platform::testing::clearConsoleOutput();
        platform::testing::resetMonitors();
        platform::testing::hideBuiltinModule("kernel32.dll", false);
        // Zero means every context made in the test let go of the console.
        EXPECT_EQ(platform::testing::allocatedConsoleCount(), 0);
    }

    // Drops the attributes, keeping the text of each captured write in order, so tests can compare
    // how lines were split into pieces.
    static std::vector<std::string> texts() {
        std::vector<std::string> result;
        for (ConsoleWrite const & piece : platform::testing::capturedConsoleWrites()) result.push_back(piece.text);
        return result;
    }
};

}  // namespace

// A channel line reaches the context as four writes: name, "> ", body and "\n". The three contexts
// here all share one process console.
TEST_F(ConsoleContexts, ConsoleContextsWriteEachPieceUpToItsFirstZeroByte) {
    con::CW32StdConsoleRenderingContext std(kGameWindow);
    con::CW32MultiMonitorConsoleRenderingContext placed(kGameWindow);
    // Two live contexts, yet one console: they share it.
    EXPECT_EQ(platform::testing::allocatedConsoleCount(), 1);

    TestConsole console(std);
    // "disk " and 2 are joined into the single piece "disk 2" before con::endl writes the line.
    console.openChannel("error") << "disk " << 2 << con::endl;
    // The console takes ownership of this third context; it still writes to the same process
    // console.
    console.setChannelRenderingContext("gui", std::make_unique<con::CW32StdConsoleRenderingContext>(kGameWindow));
    // Seven bytes with a zero at index 3, so only "cut" is expected to reach the console.
    console.openChannel("gui") << std::string("cut\0off", 7) << con::endl;
    placed.write("placed");

    EXPECT_EQ(texts(), (std::vector<std::string>{"error", "> ", "disk 2", "\n", "gui", "> ", "cut", "\n", "placed"}));
    for (ConsoleWrite const & piece : platform::testing::capturedConsoleWrites()) EXPECT_EQ(piece.attribute, kPlain);
}

// A coloured context writes every piece of a line in its colour, and later plain writes and the
// screen buffer are back to kPlain.
TEST_F(ConsoleContexts, ColouredContextWritesInItsColourAndRestoresTheConsoles) {
    WORD const red = FOREGROUND_RED | FOREGROUND_INTENSITY;
    WORD const blueOnWhite = FOREGROUND_BLUE | BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;
    con::CW32ColoredMultiMonitorConsoleRenderingContext coloured(kGameWindow, red);
    con::CW32StdConsoleRenderingContext plain(kGameWindow);
    EXPECT_EQ(coloured.getColor(), red);

    TestConsole console(plain);
    console.openChannel("info") << "plain" << con::endl;
    // The error channel now renders through the coloured context, so its name and "> " are red
    // too, not only the body.
    console.openChannel("error").setRenderingContext(coloured);
    console.openChannel("error") << "bad" << con::endl;
    // Only writes made after setColor use the new attribute.
    coloured.setColor(blueOnWhite);
    coloured.write("blue");
    // Written after the coloured ones, yet expected as kPlain, so a coloured write does not leave
    // its attribute on the console.
    plain.write("again");

    std::vector<ConsoleWrite> const writes = platform::testing::capturedConsoleWrites();
    std::vector<std::pair<std::string, unsigned short>> got;
    for (ConsoleWrite const & piece : writes) got.emplace_back(piece.text, piece.attribute);
    std::vector<std::pair<std::string, unsigned short>> const expected = {
        {"info", kPlain}, {"> ", kPlain}, {"plain", kPlain}, {"\n", kPlain},
        {"error", red},   {"> ", red},    {"bad", red},      {"\n", red},
        {"blue", blueOnWhite}, {"again", kPlain}};
    EXPECT_EQ(got, expected);

    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info));
    EXPECT_EQ(info.wAttributes, kPlain);
}

// The console is freed only when the last context holding it goes, and a copied context counts as
// a holder.
TEST_F(ConsoleContexts, ConsoleStaysWhileAnyContextUsesIt) {
    auto first = std::make_unique<con::CW32StdConsoleRenderingContext>(kGameWindow);
    auto second = std::make_unique<con::CW32ColoredMultiMonitorConsoleRenderingContext>(kGameWindow, kPlain);
    auto copy = std::make_unique<con::CW32StdConsoleRenderingContext>(*first);

    first.reset();
    // first is gone, but second and copy still hold the console.
    EXPECT_EQ(platform::testing::allocatedConsoleCount(), 1);
    second->write("second ");
    second.reset();
    EXPECT_EQ(platform::testing::allocatedConsoleCount(), 1);
    copy->write("copy");
    // Both writes landed in the same captured console text.
    EXPECT_EQ(platform::testing::capturedConsoleText(), "second copy");
    copy.reset();
    // Last holder destroyed: the console is freed.
    EXPECT_EQ(platform::testing::allocatedConsoleCount(), 0);
}

// A console that existed before any context is used but not freed by the context; the test frees
// it itself so TearDown sees zero.
TEST_F(ConsoleContexts, ConsoleTheProcessAlreadyHadIsNotFreed) {
    ASSERT_TRUE(AllocConsole());
    {
        con::CW32StdConsoleRenderingContext context(kGameWindow);
        context.write("shared");
    }
    // Still 1 after the context's scope: the console was not the context's to free.
    EXPECT_EQ(platform::testing::allocatedConsoleCount(), 1);
    EXPECT_EQ(platform::testing::capturedConsoleText(), "shared");
    EXPECT_TRUE(FreeConsole());
}

TEST_F(ConsoleContexts, DebugContextWritesToTheDebuggerOutput) {
    // Debug capture is not part of the fixture, so it is switched on here and switched off and
    // cleared before the checks.
    platform::testing::captureDebugOutput(true);
    platform::testing::clearDebugOutput();
    {
        // Inner scope, so the context and its console are destroyed before the captured text is
        // read.
        con::CWDebugConsoleRenderingContext debug;
        TestConsole console(debug);
        console.openChannel("warning") << "low memory" << con::endl;
    }
    std::string const captured = platform::testing::capturedDebugOutput();
    platform::testing::captureDebugOutput(false);
    platform::testing::clearDebugOutput();
    EXPECT_EQ(captured, "warning> low memory\n");
    // Writing to the debugger never allocates a console.
    EXPECT_EQ(platform::testing::allocatedConsoleCount(), 0);
}

// Expected x, y are the left and top of the second rectangle of the chosen monitor: for {left,
// right} that is right's (1920, 30); for {above, left, right} it is above's (100, -900), the first
// listed monitor that is not the window's.
TEST_F(ConsoleContexts, ConsoleWindowMovesToAnotherMonitorOrIsMinimised) {
    using platform::testing::Monitor;
    Monitor const left = {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true};
    Monitor const right = {{1920, 0, 3200, 1024}, {1920, 30, 3200, 1024}, false};
    Monitor const above = {{0, -900, 1600, 0}, {100, -900, 1600, 0}, false};
    struct Case {
        char const * what;
        std::vector<Monitor> monitors;
        bool moved;
        LONG x, y;
    };
    // With a single monitor there is nowhere to move to, so the window is minimised and given no
    // insertAfter window.
    Case const cases[] = {
        {"second monitor", {left, right}, true, 1920, 30},
        {"first monitor that is not the window's", {above, left, right}, true, 100, -900},
        {"one monitor", {left}, false, 0, 0},
    };
    for (Case const & c : cases) {
        platform::testing::setMonitors(c.monitors);
        // Made inside the loop, so each case gets a fresh console and frees it at the end of the
        // iteration.
        con::CW32MultiMonitorConsoleRenderingContext context(kGameWindow);
        platform::testing::ConsoleWindowState const window = platform::testing::consoleWindowState();
        ASSERT_TRUE(window.exists) << c.what;
        EXPECT_EQ(window.width, 660) << c.what;  // never resized
        EXPECT_EQ(window.height, 340) << c.what;
        if (c.moved) {
            EXPECT_FALSE(window.minimized) << c.what;
            EXPECT_EQ(window.x, c.x) << c.what;
            EXPECT_EQ(window.y, c.y) << c.what;
            EXPECT_EQ(window.insertAfter, kGameWindow) << c.what;
        } else {
            EXPECT_TRUE(window.minimized) << c.what;
            EXPECT_EQ(window.insertAfter, nullptr) << c.what;
        }
    }
}

// Two monitors would normally move the window; with kernel32 hidden the multi-monitor context
// leaves it where the std context created it, not minimised.
TEST_F(ConsoleContexts, ConsoleWindowStaysWhereItIsWithoutGetConsoleWindow) {
    platform::testing::setMonitors({{{0, 0, 800, 600}, {0, 0, 800, 600}, true},
                                    {{800, 0, 1600, 600}, {800, 0, 1600, 600}, false}});
    platform::testing::hideBuiltinModule("kernel32.dll", true);
    platform::testing::ConsoleWindowState before, after;
    {
        // Creates the console first so 'before' has a window whose position can be read.
        con::CW32StdConsoleRenderingContext std(kGameWindow);  // no placement at all
        before = platform::testing::consoleWindowState();
        con::CW32MultiMonitorConsoleRenderingContext context(kGameWindow);
        after = platform::testing::consoleWindowState();
    }
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_FALSE(after.minimized);
}
