// Dialog boxes made from the program's templates: their controls, the
// notifications a person's actions send, and the modal run under test.
#include <gtest/gtest.h>

#include <windows.h>
#include "platform/resources.h"
#include "platform/testing.h"

#include <string>
#include <vector>

namespace t = platform::testing;
namespace r = platform::resources;

namespace {

// Tests modal dialog boxes built from an in-memory template registered as resource 200, with a
// script standing in for the person using them. Each test hands scriptDialog a function that gets
// a DialogUser for the live dialog; run() then calls DialogBoxParamW, the script runs while the
// dialog is up, and the call returns the value given to EndDialog. recordingProc writes each
// WM_COMMAND and the WM_INITDIALOG arguments into the Record that gRecord points at. SetUp resets
// window, dialog, message box and resource state before registering the template and pointing
// gRecord at the fixture's Record; TearDown resets again and clears the pointer.
enum {
    kOk = IDOK,
    kCancel = IDCANCEL,
    kPush = 100,
    kCheck = 101,
    kPushLike = 102,
    kRadioA = 103,
    kRadioB = 104,
    kRadioC = 105,
    kSorted = 106,
    kPlain = 107,
    kLabel = 108,
    kName = 109,
    kGroup = 110,
};

// Each control lists class, text, id, style, then x, y, cx and cy in dialog units. Radio A has
// WS_GROUP and starts a group that B joins; C has WS_GROUP too, so it starts a second group alone.
// Only kSorted has CBS_SORT. DS_SETFONT with the face and size sets the font whose dialog units
// place the controls.
r::Dialog testTemplate() {
    r::Dialog d;
    d.caption = "Test dialog";
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    d.cx = 200;
    d.cy = 120;
    d.fontFace = "MS Shell Dlg";
    d.fontSize = 8;
    d.controls = {
        {"BUTTON", "OK", kOk, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 140, 100, 50, 14},
        {"BUTTON", "Cancel", kCancel, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 80, 100, 50, 14},
        {"BUTTON", "Push", kPush, BS_PUSHBUTTON | WS_VISIBLE, 10, 100, 50, 14},
        {"BUTTON", "Check", kCheck, BS_AUTOCHECKBOX | WS_VISIBLE, 10, 10, 80, 10},
        {"BUTTON", "Like a button", kPushLike, BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_VISIBLE, 10, 24, 80, 14},
        {"BUTTON", "A", kRadioA, BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE, 100, 10, 40, 10},
        {"BUTTON", "B", kRadioB, BS_AUTORADIOBUTTON | WS_VISIBLE, 100, 22, 40, 10},
        {"BUTTON", "C", kRadioC, BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE, 100, 34, 40, 10},
        {"COMBOBOX", "", kSorted, CBS_DROPDOWNLIST | CBS_SORT | WS_VISIBLE | WS_VSCROLL, 10, 44, 80, 60},
        {"COMBOBOX", "", kPlain, CBS_DROPDOWNLIST | WS_VISIBLE, 10, 60, 80, 60},
        {"STATIC", "Label", kLabel, SS_LEFT | WS_VISIBLE, 100, 50, 60, 8},
        {"EDIT", "", kName, ES_LEFT | ES_AUTOHSCROLL | WS_VISIBLE | WS_BORDER, 100, 62, 60, 12},
        {"BUTTON", "Group", kGroup, BS_GROUPBOX | WS_VISIBLE, 95, 2, 100, 46},
    };
    return d;
}

// What the dialog procedure saw.
struct Record {
    // Each WM_COMMAND as LOWORD and HIWORD of wParam, in arrival order.
    std::vector<std::pair<int, int>> commands;  // (id, notification)
    // The lParam of WM_INITDIALOG, which is the value passed to DialogBoxParam (42 from run()).
    LPARAM initParam = 0;
    // The wParam of WM_INITDIALOG, the control chosen for the first focus.
    HWND initFocus = nullptr;
    // When false, OK and Cancel are recorded but do not end the dialog, so the harness has to end
    // it.
    bool endOnButtons = true;
};
// Lets the plain dialog procedure reach the current test's Record; it is null outside a test, so
// the procedure must only run while a test is active.
Record * gRecord = nullptr;

// Shared dialog procedure: at init it fills kPlain with "first" and "second" and returns TRUE so
// the default focus is set; each command is recorded, and OK or Cancel ends the dialog with its
// own id unless endOnButtons is false.
INT_PTR CALLBACK recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        gRecord->initParam = lParam;
        gRecord->initFocus = reinterpret_cast<HWND>(wParam);
        SendDlgItemMessageW(dialog, kPlain, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"first"));
        SendDlgItemMessageW(dialog, kPlain, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"second"));
        return TRUE;
    case WM_COMMAND:
        gRecord->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        // A click on Push posts a command with kLabel's id and the notification 77, so a test can
        // check when posted messages are handled.
        if (LOWORD(wParam) == kPush) {
            // Posted work is done before the person's action returns.
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kLabel, 77), 0);
        }
        if (gRecord->endOnButtons && (LOWORD(wParam) == kOk || LOWORD(wParam) == kCancel))
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default:
        // Returning FALSE for other messages leaves them to the dialog manager's default handling.
        return FALSE;
    }
}

class DialogBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        t::resetWindows();
        t::resetDialogs();
        t::resetMessageBoxes();
        t::clearResources();
        r::addDialog(200, testTemplate());
        gRecord = &record;
    }
    void TearDown() override {
        t::resetDialogs();
        t::resetWindows();
        gRecord = nullptr;
    }

    // Runs template 200 modally with 42 as init parameter and returns what EndDialog was given;
    // owner, when set, is disabled for the run.
    INT_PTR run(HWND owner = nullptr) {
        return DialogBoxParamW(nullptr, MAKEINTRESOURCEW(200), owner, recordingProc, 42);
    }

    Record record;
};

TEST_F(DialogBoxTest, TheScriptSeesTheTemplateAndEndsTheDialogWithItsButton) {
    t::scriptDialog([](t::DialogUser & user) {
        EXPECT_EQ(user.caption(), L"Test dialog");
        EXPECT_EQ(user.text(kOk), L"OK");
        EXPECT_EQ(user.text(kLabel), L"Label");
        EXPECT_TRUE(user.visible(kCheck));
        EXPECT_FALSE(user.exists(999));
        EXPECT_EQ(user.items(kPlain), (std::vector<std::wstring>{L"first", L"second"}));
        // A selection of -1 means no entry is chosen yet, even though the list has two.
        EXPECT_EQ(user.selection(kPlain), -1);
        EXPECT_TRUE(user.click(kOk));
        EXPECT_TRUE(user.ended());
        EXPECT_EQ(user.result(), IDOK);
    });
    EXPECT_EQ(run(), IDOK);
    EXPECT_EQ(record.initParam, 42);
    EXPECT_NE(record.initFocus, nullptr);
    // Only the OK click reached the procedure; reading captions, text and items sends no
    // WM_COMMAND.
    EXPECT_EQ(record.commands, (std::vector<std::pair<int, int>>{{kOk, BN_CLICKED}}));
    ASSERT_EQ(t::dialogBoxCalls().size(), 1u);
    // A numeric template id is recorded as "#" followed by its decimal value.
    EXPECT_EQ(t::dialogBoxCalls()[0].templateName, "#200");
    EXPECT_EQ(t::dialogBoxCalls()[0].caption, L"Test dialog");
    EXPECT_EQ(t::dialogBoxCalls()[0].result, IDOK);
}

TEST_F(DialogBoxTest, WithoutAScriptTheDialogIsCancelledAsEscapeWouldCancelIt) {
    // With no script the harness sends a Cancel click, which recordingProc answers with
    // EndDialog(IDCANCEL).
    EXPECT_EQ(run(), IDCANCEL);
    EXPECT_EQ(record.commands, (std::vector<std::pair<int, int>>{{kCancel, BN_CLICKED}}));
}

TEST_F(DialogBoxTest, ADialogThatNeverEndsItselfIsEndedAfterItsScriptSoNothingWaits) {
    t::scriptDialog([](t::DialogUser & user) {
        user.confirm();  // Enter presses the default button
        EXPECT_FALSE(user.ended());
    });
    // With endOnButtons false the OK from confirm is only recorded; after the script the harness
    // clicks Cancel, which is ignored as well, and the dialog is then ended with IDCANCEL so run
    // returns.
    record.endOnButtons = false;
    EXPECT_EQ(run(), IDCANCEL);
    EXPECT_EQ(record.commands, (std::vector<std::pair<int, int>>{{kOk, BN_CLICKED}, {kCancel, BN_CLICKED}}));
}

TEST_F(DialogBoxTest, AMissingTemplateFailsWithoutRunningTheProcedure) {
    // Template 201 was never added, so the call returns -1, sets ERROR_RESOURCE_NAME_NOT_FOUND,
    // and WM_INITDIALOG never arrives, leaving initParam at 0.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(201), nullptr, recordingProc, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(record.initParam, 0);
    r::Dialog broken = testTemplate();
    // A control of an unregistered class makes the template impossible to build, so that call also
    // returns -1.
    broken.controls.push_back({"NOSUCHCLASS", "", 300, WS_VISIBLE, 0, 0, 10, 10});
    r::addDialog(202, broken);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(202), nullptr, recordingProc, 0), -1);
}

TEST_F(DialogBoxTest, ClicksChangeCheckBoxesAndRadioGroupsAndNotifyTheDialog) {
    t::scriptDialog([](t::DialogUser & user) {
        EXPECT_EQ(user.checkState(kCheck), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_TRUE(user.click(kCheck));
        EXPECT_EQ(user.checkState(kCheck), static_cast<UINT>(BST_CHECKED));
        EXPECT_TRUE(user.click(kPushLike));
        // A push-like auto check box toggles like any check box: two clicks bring it back to
        // unchecked.
        EXPECT_TRUE(user.click(kPushLike));
        EXPECT_EQ(user.checkState(kPushLike), static_cast<UINT>(BST_UNCHECKED));

        // A and B form a group; C starts another.
        EXPECT_TRUE(user.click(kRadioC));
        EXPECT_TRUE(user.click(kRadioA));
        EXPECT_TRUE(user.click(kRadioB));
        // An auto radio button clears only the others in its own group, so B takes over from A
        // while C stays checked.
        EXPECT_EQ(user.checkState(kRadioA), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(user.checkState(kRadioB), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(user.checkState(kRadioC), static_cast<UINT>(BST_CHECKED));

        // A group box is not a button a person presses.
        EXPECT_FALSE(user.click(kGroup));
        user.cancel();
    });
    run();
    // Each accepted click sends one BN_CLICKED; the refused group box click sends none, and cancel
    // adds Cancel's.
    EXPECT_EQ(record.commands, (std::vector<std::pair<int, int>>{{kCheck, BN_CLICKED},
                                                                  {kPushLike, BN_CLICKED},
                                                                  {kPushLike, BN_CLICKED},
                                                                  {kRadioC, BN_CLICKED},
                                                                  {kRadioA, BN_CLICKED},
                                                                  {kRadioB, BN_CLICKED},
                                                                  {kCancel, BN_CLICKED}}));
}

TEST_F(DialogBoxTest, DisabledOrHiddenControlsRefuseThePerson) {
    t::scriptDialog([](t::DialogUser & user) {
        // Disabling and hiding are done from code while the dialog runs; the person's actions on
        // those controls then fail and send nothing.
        EnableWindow(user.control(kCheck), FALSE);
        ShowWindow(user.control(kPlain), SW_HIDE);
        EXPECT_FALSE(user.enabled(kCheck));
        EXPECT_FALSE(user.click(kCheck));
        EXPECT_EQ(user.checkState(kCheck), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_FALSE(user.select(kPlain, 0));
        EXPECT_FALSE(user.select(kSorted, 0));  // no entries
        // An id with no control is refused too.
        EXPECT_FALSE(user.click(999));
        EXPECT_TRUE(user.click(kOk));
    });
    EXPECT_EQ(run(), IDOK);
    EXPECT_EQ(record.commands, (std::vector<std::pair<int, int>>{{kOk, BN_CLICKED}}));
}

TEST_F(DialogBoxTest, ChoicesAndTypingNotifyAndPostedWorkIsDoneBeforeTheActionReturns) {
    t::scriptDialog([](t::DialogUser & user) {
        // Choosing by text selects the matching entry and sends CBN_SELCHANGE; "third" is not in
        // the list, so that choice fails and sends nothing.
        EXPECT_TRUE(user.select(kPlain, L"second"));
        EXPECT_EQ(user.selection(kPlain), 1);
        EXPECT_EQ(user.text(kPlain), L"second");
        EXPECT_FALSE(user.select(kPlain, L"third"));
        // Typing the whole string sends a single EN_CHANGE, and the non-ASCII character reads back
        // unchanged.
        EXPECT_TRUE(user.type(kName, L"Zo\u00eb"));
        EXPECT_EQ(user.text(kName), L"Zo\u00eb");
        EXPECT_TRUE(user.click(kPush));
        user.confirm();
    });
    EXPECT_EQ(run(), IDOK);
    // The posted kLabel command, 77, lands between Push and OK, so the posted message was handled
    // before click returned.
    EXPECT_EQ(record.commands, (std::vector<std::pair<int, int>>{{kPlain, CBN_SELCHANGE},
                                                                  {kName, EN_CHANGE},
                                                                  {kPush, BN_CLICKED},
                                                                  {kLabel, 77},
                                                                  {kOk, BN_CLICKED}}));
}

TEST_F(DialogBoxTest, ComboBoxesKeepEntriesWithDataAndTheSortedStyleSortsOnlyWhatIsAdded) {
    t::scriptDialog([](t::DialogUser & user) {
        HWND sorted = user.control(kSorted);
        for (wchar_t const * text : {L"delta", L"Alpha", L"charlie", L"Bravo"})
            SendMessageW(sorted, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // CBS_SORT orders added strings without regard to case: Alpha, Bravo, charlie, delta.
        EXPECT_EQ(user.items(kSorted), (std::vector<std::wstring>{L"Alpha", L"Bravo", L"charlie", L"delta"}));
        // Inserting at an index keeps the place, sorted style or not.
        EXPECT_EQ(SendMessageW(sorted, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(L"zulu")), 0);
        // Index -1 appends: with zulu at 0 the list already holds five, so echo goes to index 5;
        // index 9 is past the end and fails.
        EXPECT_EQ(SendMessageW(sorted, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"echo")), 5);
        EXPECT_EQ(SendMessageW(sorted, CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(L"far")), CB_ERR);
        EXPECT_EQ(user.items(kSorted),
                  (std::vector<std::wstring>{L"zulu", L"Alpha", L"Bravo", L"charlie", L"delta", L"echo"}));

        // Item data keeps a full 32-bit value; index 6 is past the six entries, so reading it
        // fails.
        EXPECT_EQ(SendMessageW(sorted, CB_SETITEMDATA, 3, 0x80000000L), CB_OKAY);
        EXPECT_EQ(user.itemData(kSorted, 3), 0x80000000L);
        EXPECT_EQ(SendMessageW(sorted, CB_GETITEMDATA, 6, 0), CB_ERR);
        // The exact search ignores case, so BRAVO finds Bravo at 2.
        EXPECT_EQ(SendMessageW(sorted, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"BRAVO")), 2);
        // The prefix search starts after index 2, finds nothing among 3 to 5, wraps to 0 and stops
        // at Bravo, index 2 itself.
        EXPECT_EQ(SendMessageW(sorted, CB_FINDSTRING, 2, reinterpret_cast<LPARAM>(L"b")), 2);  // wraps around
        EXPECT_EQ(SendMessageW(sorted, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"x")), CB_ERR);

        // The selection follows deletions; an index outside the list clears it.
        EXPECT_EQ(SendMessageW(sorted, CB_SETCURSEL, 3, 0), 3);
        // Deleting entry 0 returns the remaining count, 5, and shifts the selection from 3 to 2,
        // still on charlie.
        EXPECT_EQ(SendMessageW(sorted, CB_DELETESTRING, 0, 0), 5);
        EXPECT_EQ(user.selection(kSorted), 2);
        EXPECT_EQ(user.text(kSorted), L"charlie");
        EXPECT_EQ(SendMessageW(sorted, CB_SETCURSEL, 7, 0), CB_ERR);
        EXPECT_EQ(user.selection(kSorted), -1);
        // The prefix "del" selects delta, now at index 3 after zulu was removed.
        EXPECT_EQ(SendMessageW(sorted, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"del")), 3);
        EXPECT_EQ(SendMessageW(sorted, CB_RESETCONTENT, 0, 0), CB_OKAY);
        EXPECT_EQ(SendMessageW(sorted, CB_GETCOUNT, 0, 0), 0);
        EXPECT_EQ(user.selection(kSorted), -1);
        user.cancel();
    });
    run();
    // Setting the contents from code notifies nobody.
    EXPECT_EQ(record.commands.size(), 1u);
}

TEST_F(DialogBoxTest, NarrowCallersReadAndWriteTheWideControlsInUtf8) {
    t::scriptDialog([](t::DialogUser & user) {
        HWND dialog = user.dialog();
        // A narrow call passes UTF-8 bytes; the control keeps the wide string, and it lands at
        // index 2 after first and second.
        SendDlgItemMessageA(dialog, kPlain, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("caf\xc3\xa9"));
        EXPECT_EQ(user.items(kPlain).back(), L"caf\u00e9");
        // Lengths read by a narrow caller count UTF-8 bytes: the word has four characters but five
        // bytes.
        EXPECT_EQ(SendDlgItemMessageA(dialog, kPlain, CB_GETLBTEXTLEN, 2, 0), 5);
        char narrow[16] = {};
        EXPECT_EQ(SendDlgItemMessageA(dialog, kPlain, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(narrow)), 5);
        EXPECT_STREQ(narrow, "caf\xc3\xa9");
        // The exact search from a narrow caller still ignores case after conversion, so the
        // upper-case form finds entry 2.
        EXPECT_EQ(SendDlgItemMessageA(dialog, kPlain, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>("CAF\xc3\xa9")),
                  2);

        EXPECT_TRUE(SetDlgItemTextA(dialog, kLabel, "\xc3\xbc" "ber"));
        EXPECT_EQ(user.text(kLabel), L"\u00fcber");
        char label[4] = {};
        // A 4-byte buffer holds 3 bytes plus the terminator: the accented letter takes two and b
        // one, so "er" is dropped and 3 is returned.
        EXPECT_EQ(GetDlgItemTextA(dialog, kLabel, label, sizeof(label)), 3u);  // cut to the buffer
        EXPECT_STREQ(label, "\xc3\xbc" "b");
        // The full text length, read narrowly, is 5 bytes: two for the accented letter and three
        // for "ber".
        EXPECT_EQ(SendDlgItemMessageA(dialog, kLabel, WM_GETTEXTLENGTH, 0, 0), 5);
        user.cancel();
    });
    run();
}

TEST_F(DialogBoxTest, ButtonCallsOfTheDialogSetAndReadCheckStates) {
    t::scriptDialog([](t::DialogUser & user) {
        HWND dialog = user.dialog();
        EXPECT_TRUE(CheckDlgButton(dialog, kCheck, BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), static_cast<UINT>(BST_CHECKED));
        // Checking B between kRadioA and kRadioC clears every other button in that range.
        EXPECT_TRUE(CheckRadioButton(dialog, kRadioA, kRadioC, kRadioB));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioA), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioB), static_cast<UINT>(BST_CHECKED));
        // A push button has no check state.
        CheckDlgButton(dialog, kPush, BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kPush), static_cast<UINT>(BST_UNCHECKED));
        // No control has id 999, so the call fails.
        EXPECT_FALSE(CheckDlgButton(dialog, 999, BST_CHECKED));
        user.cancel();
    });
    run();
}

TEST_F(DialogBoxTest, ControlsArePlacedInDialogUnitsOfTheTemplateFont) {
    t::scriptDialog([](t::DialogUser & user) {
        // The OK button's template rectangle: x 140 and y 100, with right and bottom from adding
        // cx 50 and cy 14.
        RECT units = {140, 100, 190, 114};
        ASSERT_TRUE(MapDialogRect(user.dialog(), &units));
        RECT placed;
        GetWindowRect(user.control(kOk), &placed);
        POINT origin = {0, 0};
        ClientToScreen(user.dialog(), &origin);
        // GetWindowRect gives screen coordinates, so positions are compared after subtracting the
        // client origin in screen coordinates.
        EXPECT_EQ(placed.left - origin.x, units.left);
        EXPECT_EQ(placed.top - origin.y, units.top);
        EXPECT_EQ(placed.right - placed.left, units.right - units.left);
        EXPECT_GT(units.bottom - units.top, 14);  // a dialog unit down is an eighth of a line
        RECT client;
        GetClientRect(user.dialog(), &client);
        // The template's 200 × 120 dialog units must map to exactly the client area's size.
        RECT whole = {0, 0, 200, 120};
        MapDialogRect(user.dialog(), &whole);
        EXPECT_EQ(client.right, whole.right);
        EXPECT_EQ(client.bottom, whole.bottom);
        user.cancel();
    });
    run();
    // The horizontal base unit is read after the dialog has ended and must be positive.
    EXPECT_GT(LOWORD(GetDialogBaseUnits()), 0);
}

TEST_F(DialogBoxTest, TheOwnerIsDisabledWhileTheDialogRunsAndEnabledAfter) {
    // A plain window class serves as the owner.
    WNDCLASSA c = {};
    c.lpfnWndProc = DefWindowProcA;
    c.lpszClassName = "DialogOwner";
    RegisterClassA(&c);
    HWND owner = CreateWindowExA(0, "DialogOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    t::scriptDialog([owner](t::DialogUser & user) {
        // While the script runs, the owner is disabled and is the dialog's parent.
        EXPECT_FALSE(IsWindowEnabled(owner));
        EXPECT_EQ(GetParent(user.dialog()), owner);
        user.cancel();
    });
    EXPECT_EQ(run(owner), IDCANCEL);
    // The owner is enabled again once DialogBoxParam returns.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(t::dialogBoxCalls().back().hasOwner);
    DestroyWindow(owner);
    // Unregistering lets the class name be registered again in a later test.
    UnregisterClassA("DialogOwner", nullptr);
}

TEST_F(DialogBoxTest, AQuitMessageEndsTheDialogAndIsKeptForTheLoopOutside) {
    t::scriptDialog([](t::DialogUser & user) {
        // The quit message is posted before the next action; during the click that follows, the
        // dialog ends.
        PostQuitMessage(3);
        user.click(kPush);
        EXPECT_TRUE(user.ended());
    });
    EXPECT_EQ(run(), IDCANCEL);
    MSG msg;
    // WM_QUIT is left in the queue after the dialog returns, with its exit code 3, for the
    // caller's own message loop.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(DialogBoxTest, EndDialogOnAnOrdinaryWindowFails) {
    // A null handle is no dialog, so EndDialog, MapDialogRect and GetDlgItem all fail.
    EXPECT_FALSE(EndDialog(nullptr, IDOK));
    RECT rect = {0, 0, 4, 8};
    EXPECT_FALSE(MapDialogRect(nullptr, &rect));
    EXPECT_EQ(GetDlgItem(nullptr, kOk), nullptr);
}

}  // namespace
