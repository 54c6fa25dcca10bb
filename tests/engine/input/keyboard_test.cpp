/*
 * Tests CKeyboard through the InputTest fixture, either pumping injected platform input or calling
 * onMsgProc directly with hand-built message parameters. Each test then compares the recorded key
 * events, the typed text and isKeyPressed with what the sequence should give: held keys, unmatched
 * key-ups, Alt+F4, Shift and a sticky Caps Lock, lock state at construction, keyboard layout
 * changes and copies. The layout tests also read the console's debug channel through a rendering
 * context that is installed for the test and removed before the checks.
 */
#include "input_fixture.h"

#include "engine/console/Console.h"

namespace {

HKL const kGerman = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04070407));

// Collects what the "debug" channel writes while it lives.
class DebugChannelCapture : public con::IConsoleRenderingContext {
public:
    explicit DebugChannelCapture(std::string * text) : mText(text) {}
    void write(std::string const & piece) override { *mText += piece; }

    // The string is a function-local static, so the pointer returned here stays valid after
    // remove() and every install starts it empty.
    static std::string * install() {
        static std::string text;
        text.clear();
        con::CConsole::getConsole()->setChannelRenderingContext("debug", std::make_unique<DebugChannelCapture>(&text));
        return &text;
    }
    static void remove() { con::CConsole::getConsole()->removeRenderingContext("debug"); }

private:
    std::string * mText;
};

}  // namespace

using KeyboardInput = InputTest;

TEST_F(KeyboardInput, HoldingAKeyGivesOneKeyEventAndOneCharacter) {
    // However long the key is held, the listener expects exactly one key-down and one character;
    // no Shift is held, so the character is lowercase.
    platform::testing::injectKeyDown(window, 'A', 5);
    pump();
    EXPECT_TRUE(keyboard->isKeyPressed('A'));
    platform::testing::injectKeyUp(window, 'A');
    pump();
    EXPECT_FALSE(keyboard->isKeyPressed('A'));
    EXPECT_EQ(keyListener.keys, std::vector<KeyEvent>({{'A', true}, {'A', false}}));
    EXPECT_EQ(keyListener.chars, L"a");
}

// Neither key-up has a matching key-down; the listener hears only the Print Screen one, and
// afterwards that key still reads as released.
TEST_F(KeyboardInput, AKeyUpWithoutItsKeyDownIsReportedOnlyForPrintScreen) {
    keyboard->onMsgProc(window, WM_KEYUP, 'B', static_cast<LPARAM>(0xC0300001u));
    keyboard->onMsgProc(window, WM_KEYUP, VK_SNAPSHOT, static_cast<LPARAM>(0xC1370001u));
    EXPECT_EQ(keyListener.keys, std::vector<KeyEvent>({{VK_SNAPSHOT, false}}));
    EXPECT_FALSE(keyboard->isKeyPressed(VK_SNAPSHOT));
}

TEST_F(KeyboardInput, AltF4ReachesTheListenerAsAltOnly) {
    // The messages of Alt+F4 as the system sends them.
    keyboard->onMsgProc(window, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    keyboard->onMsgProc(window, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
    keyboard->onMsgProc(window, WM_SYSKEYUP, VK_F4, static_cast<LPARAM>(0xE03E0001u));
    keyboard->onMsgProc(window, WM_SYSKEYUP, VK_MENU, static_cast<LPARAM>(0xE0380001u));
    EXPECT_EQ(keyListener.keys, std::vector<KeyEvent>({{VK_MENU, true}, {VK_MENU, false}}));
    EXPECT_TRUE(keyListener.chars.empty());
    EXPECT_FALSE(keyboard->isKeyPressed(VK_F4));
}

// Traced in order: a; Shift gives A and !; Caps Lock alone gives A and leaves the digit 1; Caps
// Lock with Shift gives a; after Caps Lock is turned off, a. Together: aA!A1aa.
TEST_F(KeyboardInput, CharactersFollowShiftAndAStickyCapsLock) {
    using namespace platform::testing;
    injectKeyPress(window, 'A');
    injectKeyDown(window, VK_SHIFT);
    injectKeyPress(window, 'A');
    injectKeyPress(window, '1');
    injectKeyUp(window, VK_SHIFT);
    // Caps Lock stays on after its key is released...
    injectKeyPress(window, VK_CAPITAL);
    injectKeyPress(window, 'A');
    injectKeyPress(window, '1');
    injectKeyDown(window, VK_SHIFT);
    injectKeyPress(window, 'A');
    injectKeyUp(window, VK_SHIFT);
    // ...until it is pressed again.
    injectKeyPress(window, VK_CAPITAL);
    injectKeyPress(window, 'A');
    pump();
    EXPECT_EQ(keyListener.chars, L"aA!A1aa");
    EXPECT_FALSE(keyboard->isKeyPressed(VK_CAPITAL));
}

// Caps Lock was toggled before this keyboard existed, yet its Q comes out uppercase, so the
// constructor must read the lock state instead of assuming it is off.
TEST_F(KeyboardInput, ANewKeyboardStartsWithTheLockKeysAsTheyAre) {
    platform::testing::injectKeyPress(window, VK_CAPITAL);
    pump();
    CKeyboard late;
    RecordingKeyboardListener listener;
    late.setListener(&listener);
    late.onMsgProc(window, WM_KEYDOWN, 'Q', 0x00100001);
    EXPECT_EQ(listener.chars, L"Q");
    EXPECT_FALSE(late.isKeyPressed(VK_CAPITAL));
}

// A change request alone keeps the old layout, so the first VK_OEM_7 types an apostrophe; only
// after WM_INPUTLANGCHANGE does the same key type ä. Both messages are still written to the debug
// channel, with the layout printed in hex.
TEST_F(KeyboardInput, TheLayoutChangesWithTheChangeNotWithTheRequest) {
    std::string * log = DebugChannelCapture::install();
    LPARAM german = reinterpret_cast<LPARAM>(kGerman);
    keyboard->onMsgProc(window, WM_INPUTLANGCHANGEREQUEST, 1, german);
    keyboard->onMsgProc(window, WM_KEYDOWN, VK_OEM_7, 0x00280001);
    keyboard->onMsgProc(window, WM_KEYUP, VK_OEM_7, static_cast<LPARAM>(0xC0280001u));
    keyboard->onMsgProc(window, WM_INPUTLANGCHANGE, 0, german);
    keyboard->onMsgProc(window, WM_KEYDOWN, VK_OEM_7, 0x00280001);
    DebugChannelCapture::remove();
    EXPECT_EQ(keyListener.chars, L"'\u00e4");
    EXPECT_EQ(*log, "debug> WM_INPUTLANGCHANGEREQUEST: 1, 4070407\ndebug> WM_INPUTLANGCHANGE: 0, 4070407\n");
}

// Under the new layout VK_OEM_3 types ö, and Ctrl+Alt+E types €, so AltGr-style combinations give
// characters instead of being dropped.
TEST_F(KeyboardInput, ALanguageChangeByTheUserReachesTheKeyboard) {
    std::string * log = DebugChannelCapture::install();
    platform::testing::injectInputLanguageChange(window, kGerman);
    pump();
    platform::testing::injectKeyPress(window, VK_OEM_3);
    platform::testing::injectKeyDown(window, VK_CONTROL);
    platform::testing::injectKeyDown(window, VK_MENU);
    platform::testing::injectKeyPress(window, 'E');
    pump();
    DebugChannelCapture::remove();
    EXPECT_EQ(keyListener.chars, L"\u00f6\u20ac");
    EXPECT_NE(log->find("WM_INPUTLANGCHANGE: 0, 4070407"), std::string::npos);
}

// The copy starts with the original's pressed keys and reports to the same listener, but its key
// table is separate: releasing K in the copy leaves it pressed in the original. Indices outside
// 0..255 read as not pressed.
TEST_F(KeyboardInput, CopiesKeepTheKeyTableAndTheListener) {
    platform::testing::injectKeyDown(window, 'K');
    pump();
    CKeyboard copy(*keyboard);
    EXPECT_TRUE(copy.isKeyPressed('K'));
    copy.onMsgProc(window, WM_KEYUP, 'K', static_cast<LPARAM>(0xC0250001u));
    EXPECT_EQ(keyListener.keys.back(), (KeyEvent{'K', false}));
    EXPECT_TRUE(keyboard->isKeyPressed('K'));
    EXPECT_FALSE(keyboard->isKeyPressed(-1));
    EXPECT_FALSE(keyboard->isKeyPressed(256));
}
