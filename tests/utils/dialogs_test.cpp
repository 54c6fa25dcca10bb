/*
 * Drives the file, folder and colour dialog wrappers against a platform layer that records each
 * system dialog call and answers from a script; when nothing is scripted, the dialog is cancelled.
 * Each test sets up a wrapper and calls ask or select. It then checks both the wrapper's stored
 * names or colour and the recorded arguments: title, filter list, flags, initial file and buffer
 * sizes. The fixture clears the records before and after every test, so call indexes start at
 * zero.
 */
#include <gtest/gtest.h>

#include <commdlg.h>
#include "platform/testing.h"
#include "utils/Dialogs.h"

#include <string>

namespace {

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { platform::testing::resetDialogs(); }
    void TearDown() override { platform::testing::resetDialogs(); }
};

// The length is given because the list holds embedded NULs. 35 counts through the NUL after the
// last pattern, so the list ends in a double NUL.
std::string const levelFilter("Levels (*.lvl)\0*.lvl\0All files\0*.*\0", 35);

}  // namespace

TEST_F(Dialogs, OpenDialogAsksForAnExistingFileAndKeepsNamesOnCancel) {
    CMyFileOpenDialog dialog("Load level", levelFilter, true);
    dialog.setInitialDir("levels/campaign");
    // Forward slashes become backslashes, and the initial directory is stored as both the full
    // name and the file name.
    EXPECT_EQ(dialog.getFullName(), "levels\\campaign");
    EXPECT_EQ(dialog.getFileName(), "levels\\campaign");
    // Nothing is scripted, so the dialog is cancelled and ask returns false.
    EXPECT_FALSE(dialog.ask());
    EXPECT_EQ(dialog.getFullName(), "levels\\campaign");

    auto calls = platform::testing::fileDialogCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].save);
    EXPECT_FALSE(calls[0].hasOwner);
    EXPECT_EQ(calls[0].title, "Load level");
    EXPECT_EQ(calls[0].filter, levelFilter);
    EXPECT_EQ(calls[0].filterIndex, 1u);
    EXPECT_EQ(calls[0].initialFile, "levels\\campaign");
    EXPECT_EQ(calls[0].flags, static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING));
    EXPECT_EQ(calls[0].maxFile, 512u);
    EXPECT_EQ(calls[0].maxFileTitle, 512u);
}

TEST_F(Dialogs, SaveDialogConfirmsOverwriteAndTakesTheChosenPath) {
    CMyFileOpenDialog dialog;
    // 13 bytes leave off the NUL after the pattern; the recorded call below shows one added.
    dialog.init("Save replay", std::string("Replays\0*.rep", 13), false);
    dialog.setFileName("replays/last.rep");
    platform::testing::scriptFileDialogAnswer("C:\\replays\\best.rep");
    ASSERT_TRUE(dialog.ask());
    EXPECT_EQ(dialog.getFullName(), "C:\\replays\\best.rep");
    // The file name is the part after the last backslash of the chosen path.
    EXPECT_EQ(dialog.getFileName(), "best.rep");

    auto calls = platform::testing::fileDialogCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].save);
    EXPECT_EQ(calls[0].initialFile, "replays\\last.rep") << "the file name when there is no full name";
    EXPECT_EQ(calls[0].filter, std::string("Replays\0*.rep\0", 14)) << "the list is closed even without a final NUL";
    EXPECT_EQ(calls[0].flags, static_cast<DWORD>(OFN_OVERWRITEPROMPT | OFN_EXPLORER | OFN_ENABLESIZING));

    // A copy is independent of its original.
    CMyFileOpenDialog copy = dialog;
    platform::testing::scriptFileDialogAnswer("/other.rep");
    ASSERT_TRUE(copy.ask());
    EXPECT_EQ(copy.getFullName(), "/other.rep");
    EXPECT_EQ(dialog.getFullName(), "C:\\replays\\best.rep");
    // The copy's dialog was the second call, and it started from the full name it copied.
    EXPECT_EQ(platform::testing::fileDialogCalls().at(1).initialFile, "C:\\replays\\best.rep");
}

TEST_F(Dialogs, LongNamesAreBoundedByTheDialogBuffers) {
    CMyFileOpenDialog dialog("Open", "", true);
    std::string longName(600, 'x');
    dialog.setFileName(longName);
    platform::testing::scriptFileDialogAnswer("/" + std::string(600, 'y'));
    EXPECT_FALSE(dialog.ask()) << "a choice longer than the buffer is not taken";
    EXPECT_EQ(dialog.getFileName(), longName);
    auto calls = platform::testing::fileDialogCalls();
    ASSERT_EQ(calls.size(), 1u);
    // The name buffers hold 512 characters, so the initial file keeps 511 of them plus the
    // terminating NUL.
    EXPECT_EQ(calls[0].initialFile, std::string(511, 'x'));
    EXPECT_EQ(calls[0].filter, "") << "no filter list at all";
}

TEST_F(Dialogs, DirectorySelectorShowsTheTitleAndTakesTheChosenFolder) {
    CMyDirectorySelector selector("Choose the output folder", "/start");
    // Cancelled, so the starting folder stays as the answer.
    EXPECT_FALSE(selector.select());
    EXPECT_EQ(selector.getDirectory(), "/start");
    platform::testing::scriptFolderDialogAnswer("/home/player/captures");
    ASSERT_TRUE(selector.select());
    EXPECT_EQ(selector.getDirectory(), "/home/player/captures");

    auto calls = platform::testing::folderDialogCalls();
    ASSERT_EQ(calls.size(), 2u);
    // Index 1 is the second, scripted select.
    EXPECT_EQ(calls[1].title, "Choose the output folder");
    EXPECT_EQ(calls[1].flags, 0u);
    EXPECT_FALSE(calls[1].hasRoot);
    EXPECT_FALSE(calls[1].hasOwner);
}

TEST_F(Dialogs, ColorSelectorPreselectsTheColourAndConvertsToDirect3D) {
    CMyColorSelector selector;
    EXPECT_EQ(selector.getColor(), 0u);
    selector.setColor(0x000000FF);
    // COLORREF keeps red in the low byte and the Direct3D value keeps it in the third byte, so
    // converting swaps those two bytes: 0x000000FF becomes 0x00FF0000.
    EXPECT_EQ(selector.getDxColor(), 0x00FF0000u) << "red";
    selector.setDxColor(0x80112233);
    // 0x80112233 becomes 0x80332211: the 0x11 and 0x33 bytes trade places while 0x22 and 0x80 stay
    // put.
    EXPECT_EQ(selector.getColor(), 0x80332211u) << "the top byte is kept";
    EXPECT_EQ(selector.getDxColor(), 0x80112233u);

    CMyColorSelector chooser(RGB(10, 20, 30));
    EXPECT_FALSE(chooser.select());
    EXPECT_EQ(chooser.getColor(), RGB(10, 20, 30));
    platform::testing::scriptColorDialogAnswer(RGB(40, 50, 60));
    ASSERT_TRUE(chooser.select());
    EXPECT_EQ(chooser.getColor(), RGB(40, 50, 60));

    auto calls = platform::testing::colorDialogCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].initial, RGB(10, 20, 30));
    EXPECT_EQ(calls[1].flags, static_cast<DWORD>(CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT));
    // Sixteen custom colour slots, all zero.
    EXPECT_EQ(calls[1].customColors, std::vector<COLORREF>(16, 0));
}
