/*
 * Tests the scripted common dialogs: file open and save, the colour chooser and the folder
 * browser. Each call records its request, which a test reads back through fileDialogCalls,
 * colorDialogCalls or folderDialogCalls. Answers queued with the script functions are taken one
 * per accepted call, and when none is queued the dialog reports a cancel. The fixture resets
 * dialog state before and after each test, so queued answers and records never cross tests.
 */
#include <gtest/gtest.h>

#include <commdlg.h>
#include <shlobj.h>
#include "platform/testing.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class CommonDialogs : public ::testing::Test {
protected:
    void SetUp() override { platform::testing::resetDialogs(); }
    void TearDown() override { platform::testing::resetDialogs(); }
};

// Zeroes every field and sets only the two buffers; nMaxFile and nMaxFileTitle are the vectors'
// sizes, the limits the dialog must keep within.
OPENFILENAMEA fileRequest(std::vector<char> & file, std::vector<char> & title) {
    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof(ofn));
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrFileTitle = title.data();
    ofn.nMaxFileTitle = static_cast<DWORD>(title.size());
    return ofn;
}

}  // namespace

TEST_F(CommonDialogs, FileDialogRecordsTheRequestAndIsCancelledByDefault) {
    std::vector<char> file(64, '\0'), title(64, '\0');
    std::strcpy(file.data(), "levels\\start.lvl");
    OPENFILENAMEA ofn = fileRequest(file, title);
    ofn.lpstrFilter = "Levels\0*.lvl\0All\0*.*\0";
    ofn.nFilterIndex = 2;
    ofn.lpstrTitle = "Open level";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_EXPLORER;
    // A cancel returns false, leaves the file buffer as it was and sets extended error 0.
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(file.data(), "levels\\start.lvl");

    auto calls = platform::testing::fileDialogCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].save);
    EXPECT_EQ(calls[0].title, "Open level");
    // The recorded filter keeps every byte through the explicit final NUL: 7 + 6 + 4 + 4 = 21,
    // without the literal's own terminator.
    EXPECT_EQ(calls[0].filter, std::string("Levels\0*.lvl\0All\0*.*\0", 21));
    EXPECT_EQ(calls[0].filterIndex, 2u);
    EXPECT_EQ(calls[0].initialFile, "levels\\start.lvl");
    EXPECT_EQ(calls[0].flags, static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_EXPLORER));
    EXPECT_EQ(calls[0].maxFile, 64u);
}

TEST_F(CommonDialogs, ConfirmedFileDialogFillsPathNameAndOffsets) {
    platform::testing::scriptFileDialogAnswer("C:\\saves\\slot1.sav");
    std::vector<char> file(64, '\0'), title(64, '\0');
    OPENFILENAMEA ofn = fileRequest(file, title);
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_STREQ(file.data(), "C:\\saves\\slot1.sav");
    EXPECT_STREQ(title.data(), "slot1.sav");
    // nFileOffset 9 is where "slot1.sav" starts after the nine characters of "C:\saves\";
    // nFileExtension 15 is the index just after the dot, 9 + 6.
    EXPECT_EQ(ofn.nFileOffset, 9u);
    EXPECT_EQ(ofn.nFileExtension, 15u);
    EXPECT_TRUE(platform::testing::fileDialogCalls().at(0).save);
}

TEST_F(CommonDialogs, ChoiceLongerThanTheCallersBufferIsRefusedWithoutOverrun) {
    std::string longPath = "/data/" + std::string(100, 'n') + ".txt";
    platform::testing::scriptFileDialogAnswer(longPath);
    // Two answers are queued, one for each call below.
    platform::testing::scriptFileDialogAnswer(longPath);
    // Exactly sized buffers: any write past them is caught by the sanitizer.
    std::vector<char> file(32, '\0'), title(200, '\0');
    OPENFILENAMEA ofn = fileRequest(file, title);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    WORD needed;
    // On FNERR_BUFFERTOOSMALL the size needed is written as a WORD into the first two bytes of the
    // file buffer: 6 + 100 + 4 = 110 characters plus the terminator, 111.
    std::memcpy(&needed, file.data(), sizeof(needed));
    EXPECT_EQ(needed, longPath.size() + 1);

    std::vector<char> bigFile(512, '\0'), smallTitle(8, '\0');
    ofn = fileRequest(bigFile, smallTitle);
    // The path now fits 512 bytes, but its title, 104 characters, does not fit an 8-byte buffer.
    EXPECT_FALSE(GetOpenFileNameA(&ofn)) << "the file title does not fit either";
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
}

TEST_F(CommonDialogs, ColourChooserNeedsCustomColoursAndReturnsTheScriptedColour) {
    CHOOSECOLORA cc;
    std::memset(&cc, 0, sizeof(cc));
    cc.lStructSize = sizeof(cc);
    platform::testing::scriptColorDialogAnswer(RGB(1, 2, 3));
    // Without lpCustColors the call fails with CDERR_INITIALIZATION; it is not recorded and leaves
    // the queued colour for the next call.
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));

    COLORREF custom[16] = {};
    custom[3] = RGB(9, 9, 9);
    cc.lpCustColors = custom;
    cc.rgbResult = RGB(200, 100, 50);
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
    auto calls = platform::testing::colorDialogCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].initial, RGB(200, 100, 50));
    EXPECT_EQ(calls[0].flags, static_cast<DWORD>(CC_RGBINIT | CC_FULLOPEN));
    // The recorded request holds a copy of the custom colours, including the one set at index 3.
    EXPECT_EQ(calls[0].customColors.at(3), RGB(9, 9, 9));

    cc.rgbResult = RGB(5, 5, 5);
    EXPECT_FALSE(ChooseColorA(&cc)) << "the script ran out: cancelled";
    // A cancelled chooser leaves rgbResult untouched.
    EXPECT_EQ(cc.rgbResult, RGB(5, 5, 5));
}

TEST_F(CommonDialogs, FolderBrowserGivesAnItemListHoldingThePath) {
    char display[MAX_PATH] = {};
    BROWSEINFOA bi;
    std::memset(&bi, 0, sizeof(bi));
    bi.pszDisplayName = display;
    bi.lpszTitle = "Pick the game folder";
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    // With no answer queued the browser returns a null list.
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);

    platform::testing::scriptFolderDialogAnswer("/games/kantrel/data/");
    PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&bi);
    ASSERT_NE(list, nullptr);
    // The display name is the last path component, without the trailing slash.
    EXPECT_STREQ(display, "data");
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(list, path));
    EXPECT_STREQ(path, "/games/kantrel/data/");
    CoTaskMemFree(list);

    auto calls = platform::testing::folderDialogCalls();
    // The cancelled first call was recorded as well, so the second call is at index 1.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].title, "Pick the game folder");
    EXPECT_EQ(calls[1].flags, static_cast<UINT>(BIF_RETURNONLYFSDIRS));
    EXPECT_FALSE(calls[1].hasRoot);

    // A path that does not fit MAX_PATH is not written out.
    platform::testing::scriptFolderDialogAnswer("/" + std::string(400, 'd'));
    list = SHBrowseForFolderA(&bi);
    ASSERT_NE(list, nullptr);
    // The display name, a single 400-character component, is cut to MAX_PATH - 1 characters plus
    // the terminator.
    EXPECT_EQ(std::strlen(display), static_cast<size_t>(MAX_PATH - 1));
    EXPECT_FALSE(SHGetPathFromIDListA(list, path));
    // When the path does not fit, the output buffer is left as an empty string.
    EXPECT_STREQ(path, "");
    CoTaskMemFree(list);
}
