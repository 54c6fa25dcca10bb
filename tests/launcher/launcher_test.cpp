// The launcher's options dialog on a game directory made by the tests: what
// it shows, and what Save, Reset, Launch and Exit do to the option files and
// the game program.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include "platform/testing.h"
#include "win32/utf8.h"

#include "OptionsApp.h"
#include "OptionsDialog.h"
#include "resource.h"
#include "engine/resource/ResourcePrefix.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace t = platform::testing;

namespace {

// The file starts with the UTF-8 byte-order mark, and each line is an id, a tab and a text. The
// line starting with # carries no id, and post-processing has no entry, which
// EveryShownTextComesFromTheLanguageFile checks through the fallback text.
std::string const kLanguage =
    "\xEF\xBB\xBF"
    "IDL_SETUP_SETUP_DIALOG\tНастройка\r\n"
    "IDL_SETUP_OK_BUTTON\tЗапустить игру\r\n"
    "IDL_SETUP_CANCEL_BUTTON\tВыход\r\n"
    "IDL_SETUP_RESOLUTION_STATIC\tРазрешение\r\n"
    "IDL_SETUP_REFRESH_RATE_STATIC\tЧастота\r\n"
    "IDL_SETUP_PIXEL_16_COLOR\t16 бит\r\n"
    "IDL_SETUP_PIXEL_24_COLOR\t32 бита\r\n"
    "IDL_SETUP_TEXTURE_STATIC\tТекстуры\r\n"
    "IDL_SETUP_TEXTURE_LOW\tНизкое\r\n"
    "IDL_SETUP_TEXTURE_HIGH\tВысокое\r\n"
    "IDL_SETUP_SHADOWS_CHECK\tТени\r\n"
    "IDL_SETUP_REFLECTIONS_CHECK\tОтражения\r\n"
    "IDL_SETUP_GRASS_CHECK\tТрава\r\n"
    "IDL_SETUP_HIGH_TREE_COUNT_CHECK\tМного деревьев\r\n"
    "# the post-processing text is missing\r\n"
    "IDL_SETUP_SAVE_BUTTON\tСохранить\r\n"
    "IDL_SETUP_RESET_BUTTON\tСбросить\r\n";

// The application options as the game ships them (a line per key, any order).
std::string options(std::string const & width = "1024", std::string const & maxRefresh = "85",
                    std::string const & treeK = "1", std::string const & texture = "'high/'") {
    // The parameters give width 1024, refresh 85, tree factor 1 and texture 'high/' unless
    // overridden. Height stays 768, and reflections and post-processing stay false.
    return "application.width\t=\t" + width +
           "\r\n"
           "application.height\t=\t768\r\n"
           "application.pixelFormat\t=\t0\r\n"
           "application.maxRefresh\t=\t" +
           maxRefresh +
           "\r\n"
           "application.texturePrefix\t=\t" +
           texture +
           "\r\n"
           "application.appOptions.enableShadows\t=\ttrue\r\n"
           "application.appOptions.enableWaterReflection\t=\tfalse\r\n"
           "application.appOptions.enableGrass\t=\ttrue\r\n"
           "application.appOptions.enablePostProcessing\t=\tfalse\r\n"
           "application.appOptions.enableSelfShadows\t=\ttrue\r\n"
           "application.appOptions.treeK\t=\t" +
           treeK + "\r\n";
}

// The file Save writes: the keys in byte order, each line ended by CR LF.
std::string saved(std::map<std::string, std::string> const & values) {
    std::string out;
    // std::map visits keys in ascending order, and std::string compares chars as unsigned, so a
    // key starting with byte 0xFF sorts after every application. key.
    for (auto const & entry : values) out += entry.first + "\t=\t" + entry.second + "\r\n";
    return out;
}

// These are the same values options() writes with its default arguments, keyed for saved().
std::map<std::string, std::string> savedDefaults() {
    return {{"application.width", "1024"},
            {"application.height", "768"},
            {"application.pixelFormat", "0"},
            {"application.maxRefresh", "85"},
            {"application.texturePrefix", "'high/'"},
            {"application.appOptions.enableShadows", "true"},
            {"application.appOptions.enableWaterReflection", "false"},
            {"application.appOptions.enableGrass", "true"},
            {"application.appOptions.enablePostProcessing", "false"},
            {"application.appOptions.enableSelfShadows", "true"},
            {"application.appOptions.treeK", "1"}};
}

// Save must leave this second option file byte for byte as written.
std::string const kOtherOptions = "-- other options, kept as they are\r\nvideo.gamma = 1.2\r\n";

class Launcher : public ::testing::Test {
protected:
    // Each test starts with empty fakes and the launcher's resources registered again. The fake
    // program start returns 42, above 32, which is a success value in ShellExecute's convention;
    // SE_ERR_FNF later stands for a failure.
    void SetUp() override {
        t::resetWindows();
        t::resetDialogs();
        t::resetMessageBoxes();
        t::resetProgramStarts();
        t::clearResources();
        registerLauncherResources();
        t::setProgramStarter([](t::ProgramStart const &) { return 42; });
        // The prefix is set before the game files are written under it.
        global::setGlobalResourcePrefix(dir.path() + "/");
        dir.write("game/russian.lng", kLanguage);
        dir.write("game/app_config_incl.lua", options());
        dir.write("game/config_incl.lua", kOtherOptions);
    }
    // Windows and message boxes are not reset here; the next SetUp clears them.
    void TearDown() override {
        t::resetDialogs();
        t::resetProgramStarts();
        global::setGlobalResourcePrefix("");
    }

    std::string appOptions() const { return readAll(dir / "game/app_config_incl.lua"); }

    // Runs the dialog with the script playing the person.
    INT_PTR run(std::function<void(t::DialogUser &)> script) {
        // The script must be installed before DoModal, because it runs while the modal dialog is
        // up.
        t::scriptDialog(std::move(script));
        COptionsDialog dialog;
        return dialog.DoModal();
    }

    // Each test gets its own temporary directory, and SetUp fills it.
    TempDir dir;
};

TEST_F(Launcher, EveryShownTextComesFromTheLanguageFile) {
    run([](t::DialogUser & user) {
        EXPECT_EQ(user.caption(), L"Настройка");
        EXPECT_EQ(user.text(IDOK), L"Запустить игру");
        EXPECT_EQ(user.text(IDCANCEL), L"Выход");
        EXPECT_EQ(user.text(IDC_RESOLUTION_STATIC), L"Разрешение");
        EXPECT_EQ(user.text(IDC_REFRESH_RATE_STATIC), L"Частота");
        EXPECT_EQ(user.text(IDC_TEXTURE_STATIC), L"Текстуры");
        EXPECT_EQ(user.text(IDC_SHADOWS_CHECK), L"Тени");
        EXPECT_EQ(user.text(IDC_REFLECTIONS_CHECK), L"Отражения");
        EXPECT_EQ(user.text(IDC_GRASS_CHECK), L"Трава");
        EXPECT_EQ(user.text(IDC_HIGH_TREE_COUNT_CHECK), L"Много деревьев");
        // An id missing from the language file is shown as "Not found " followed by the id.
        EXPECT_EQ(user.text(IDC_POST_PROCESSING_CHECK), L"Not found IDL_SETUP_POST_PROCESSING_CHECK");
        EXPECT_EQ(user.text(IDC_SAVE_BUTTON), L"Сохранить");
        EXPECT_EQ(user.text(IDC_RESET_BUTTON), L"Сбросить");
        // With pixelFormat 0 the box is unchecked and shows the 32-bit text. A click checks it and
        // switches the label to the 16-bit text, and a save then writes pixelFormat 1.
        EXPECT_EQ(user.text(IDC_PIXEL_FORMAT_CHECK), L"32 бита");
        EXPECT_TRUE(user.click(IDC_PIXEL_FORMAT_CHECK));
        EXPECT_EQ(user.text(IDC_PIXEL_FORMAT_CHECK), L"16 бит");
        user.cancel();
    });
}

TEST_F(Launcher, TheListsKeepTheirOrderAndShowTheOptionFile) {
    run([](t::DialogUser & user) {
        // Inserted at fixed places: the sorted style does not reorder them.
        EXPECT_EQ(user.items(IDC_RESOLUTION_COMBO),
                  (std::vector<std::wstring>{L"1680x1050", L"1600x1200", L"1400x1050", L"1280x1024", L"1280x800",
                                             L"1280x720", L"1024x768", L"800x600"}));
        EXPECT_EQ(user.items(IDC_TEXTURE_COMBO), (std::vector<std::wstring>{L"Низкое", L"Высокое"}));
        EXPECT_EQ(user.items(IDC_REFRESH_RATE_COMBO),
                  (std::vector<std::wstring>{L"60", L"72", L"75", L"85", L"100", L"120", L"200"}));
        // The selections mirror options(): width 1024 picks 1024x768, 'high/' picks the second
        // texture entry, and 85 is the refresh rate.
        EXPECT_EQ(user.text(IDC_RESOLUTION_COMBO), L"1024x768");
        EXPECT_EQ(user.text(IDC_TEXTURE_COMBO), L"Высокое");
        EXPECT_EQ(user.text(IDC_REFRESH_RATE_COMBO), L"85");
        EXPECT_EQ(user.checkState(IDC_SHADOWS_CHECK), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(user.checkState(IDC_REFLECTIONS_CHECK), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(user.checkState(IDC_GRASS_CHECK), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(user.checkState(IDC_POST_PROCESSING_CHECK), static_cast<UINT>(BST_UNCHECKED));
        // treeK 1 checks the tree box; pixelFormat 0 leaves the pixel format box unchecked.
        EXPECT_EQ(user.checkState(IDC_HIGH_TREE_COUNT_CHECK), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(user.checkState(IDC_PIXEL_FORMAT_CHECK), static_cast<UINT>(BST_UNCHECKED));
        user.cancel();
    });
}

TEST_F(Launcher, SaveRewritesTheApplicationOptionsAndLeavesTheOtherFileAlone) {
    run([](t::DialogUser & user) {
        ASSERT_TRUE(user.select(IDC_RESOLUTION_COMBO, L"1280x720"));
        ASSERT_TRUE(user.select(IDC_REFRESH_RATE_COMBO, L"120"));
        ASSERT_TRUE(user.select(IDC_TEXTURE_COMBO, L"Низкое"));
        ASSERT_TRUE(user.click(IDC_PIXEL_FORMAT_CHECK));
        ASSERT_TRUE(user.click(IDC_SHADOWS_CHECK));
        ASSERT_TRUE(user.click(IDC_POST_PROCESSING_CHECK));
        ASSERT_TRUE(user.click(IDC_HIGH_TREE_COUNT_CHECK));
        ASSERT_TRUE(user.click(IDC_SAVE_BUTTON));
        // Save leaves the dialog open; only Launch and Exit end it.
        EXPECT_FALSE(user.ended());
        user.cancel();
    });
    // One resolution choice sets two keys: 1280x720 becomes width 1280 and height 720. The texture
    // choice becomes 'low/', and the unchecked tree box becomes treeK 0.
    auto expected = savedDefaults();
    expected["application.width"] = "1280";
    expected["application.height"] = "720";
    expected["application.maxRefresh"] = "120";
    expected["application.texturePrefix"] = "'low/'";
    expected["application.pixelFormat"] = "1";
    expected["application.appOptions.enableShadows"] = "false";
    expected["application.appOptions.enablePostProcessing"] = "true";
    expected["application.appOptions.treeK"] = "0";
    // The whole file is rewritten: sorted keys, CR LF endings, and no line kept in its old place.
    EXPECT_EQ(appOptions(), saved(expected));
    EXPECT_EQ(readAll(dir / "game/config_incl.lua"), kOtherOptions);
    // A successful save leaves no .new file beside the option file.
    EXPECT_FALSE(std::filesystem::exists(dir / "game/app_config_incl.lua.new"));
    EXPECT_TRUE(t::messageBoxCalls().empty());
}

TEST_F(Launcher, ValuesOutsideTheListsFollowTheirRules) {
    struct Case {
        char const * name;
        std::string file;
        std::map<std::string, std::string> written;
    };
    std::vector<Case> const cases = {
        // A rate not offered shows and saves the first one.
        {"refresh 90", options("1024", "90"), {{"application.maxRefresh", "60"}}},
        // Any tree factor but "0" checks the box, which saves 1.
        {"tree factor 0.5", options("1024", "85", "0.5"), {{"application.appOptions.treeK", "1"}}},
        // Lists without a match save their first entry.
        {"unknown size and texture", options("999", "85", "1", "'medium/'"),
         {{"application.width", "1680"}, {"application.height", "1050"}, {"application.texturePrefix", "'low/'"}}},
        // Bytes above 0x7F in values come back as they were.
        {"8-bit text", options() + "application.playerName\t=\tJos\xE9 \xC3\xA9\r\n",
         {{"application.playerName", "Jos\xE9 \xC3\xA9"}}},
        // A first key in cp1251 that begins like a byte-order mark ('я').
        {"8-bit first key", "\xFF\xF7\xE0 = 1\r\n" + options(), {{"\xFF\xF7\xE0", "1"}}},
    };
    // Every case rewrites the option file and runs a fresh dialog that only saves, so cases do not
    // leak into each other.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("game/app_config_incl.lua", c.file);
        run([](t::DialogUser & user) {
            ASSERT_TRUE(user.click(IDC_SAVE_BUTTON));
            user.cancel();
        });
        auto expected = savedDefaults();
        // Only the keys a case names differ from the defaults. A key the dialog does not know,
        // such as application.playerName, is kept and sorted in with the rest.
        for (auto const & entry : c.written) expected[entry.first] = entry.second;
        EXPECT_EQ(appOptions(), saved(expected));
    }
}

TEST_F(Launcher, ResetShowsTheLastSavedValues) {
    run([](t::DialogUser & user) {
        // Changed, not saved: Reset brings back what was read.
        ASSERT_TRUE(user.click(IDC_GRASS_CHECK));
        ASSERT_TRUE(user.select(IDC_REFRESH_RATE_COMBO, L"60"));
        ASSERT_TRUE(user.click(IDC_RESET_BUTTON));
        // Unsaved changes are undone: grass is checked again and the refresh rate is back to 85,
        // as read from the file.
        EXPECT_EQ(user.checkState(IDC_GRASS_CHECK), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(user.text(IDC_REFRESH_RATE_COMBO), L"85");

        // Changed and saved: Reset shows the saved values.
        ASSERT_TRUE(user.click(IDC_GRASS_CHECK));
        ASSERT_TRUE(user.select(IDC_RESOLUTION_COMBO, L"800x600"));
        ASSERT_TRUE(user.click(IDC_SAVE_BUTTON));
        ASSERT_TRUE(user.click(IDC_REFLECTIONS_CHECK));
        ASSERT_TRUE(user.click(IDC_RESET_BUTTON));
        // After a save, Reset shows the saved state: grass off and 800x600. The reflections click
        // made after the save is undone.
        EXPECT_EQ(user.checkState(IDC_GRASS_CHECK), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(user.checkState(IDC_REFLECTIONS_CHECK), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(user.text(IDC_RESOLUTION_COMBO), L"800x600");
        user.cancel();
    });
}

TEST_F(Launcher, AFailedSaveIsReportedKeepsTheFileAndTheDialogOpen) {
    // The option file lacks a key the dialog sets.
    std::string const incomplete = "application.width\t=\t1024\r\napplication.height\t=\t768\r\n";
    dir.write("game/app_config_incl.lua", incomplete);
    run([](t::DialogUser & user) {
        ASSERT_TRUE(user.click(IDC_SAVE_BUTTON));
        EXPECT_FALSE(user.ended());
        // Exactly one message box is shown, with the dialog as its owner.
        ASSERT_EQ(t::messageBoxCalls().size(), 1u);
        t::MessageBoxCall const box = t::messageBoxCalls()[0];
        EXPECT_EQ(box.text, L"Failed to save config file");
        EXPECT_EQ(box.caption, L"Error");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
        EXPECT_EQ(box.owner, user.dialog());
        // Reset still shows what the file holds.
        ASSERT_TRUE(user.click(IDC_RESET_BUTTON));
        // Reset reads back the file, which the failed save left as it was: 1024 by 768.
        EXPECT_EQ(user.text(IDC_RESOLUTION_COMBO), L"1024x768");
        user.cancel();
    });
    EXPECT_EQ(appOptions(), incomplete);
}

TEST_F(Launcher, AWriteThatCannotCompleteLeavesTheOldFile) {
    // Something in the way of the new file beside the old one.
    std::filesystem::create_directory(dir / "game/app_config_incl.lua.new");
    run([](t::DialogUser & user) {
        ASSERT_TRUE(user.click(IDC_GRASS_CHECK));
        ASSERT_TRUE(user.click(IDC_SAVE_BUTTON));
        user.cancel();
    });
    // The old file keeps its content even though the grass change was asked to be saved.
    EXPECT_EQ(appOptions(), options());
    ASSERT_EQ(t::messageBoxCalls().size(), 1u);
    EXPECT_EQ(t::messageBoxCalls()[0].text, L"Failed to save config file");
}

TEST_F(Launcher, SaveKeepsTheOptionFilesModeAndLeavesAReadOnlyOneAlone) {
    using std::filesystem::perms;
    struct Case {
        char const * name;
        perms mode;
        bool saves;
    };
    Case const cases[] = {
        {"owner only", perms::owner_read | perms::owner_write, true},
        {"group may read", perms::owner_read | perms::owner_write | perms::group_read, true},
        {"read-only", perms::owner_read | perms::group_read | perms::others_read, false},
    };
    std::filesystem::path const file = dir / "game/app_config_incl.lua";
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        t::resetMessageBoxes();
        // The file is removed first because the previous case may have left it read-only for the
        // writer.
        std::filesystem::remove(file);
        dir.write("game/app_config_incl.lua", options());
        std::filesystem::permissions(file, c.mode);
        run([](t::DialogUser & user) {
            ASSERT_TRUE(user.click(IDC_GRASS_CHECK));
            ASSERT_TRUE(user.click(IDC_SAVE_BUTTON));
            user.cancel();
        });
        // The mode after the save equals the mode before it, whether the file was replaced or not.
        EXPECT_EQ(std::filesystem::status(file).permissions(), c.mode);
        // The content still equals options() exactly when no save went through, since the grass
        // click changes the saved text.
        EXPECT_EQ(appOptions() == options(), !c.saves);
        // Even a refused save leaves no .new file behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "game/app_config_incl.lua.new"));
        ASSERT_EQ(t::messageBoxCalls().size(), c.saves ? 0u : 1u);
        if (!c.saves) EXPECT_EQ(t::messageBoxCalls()[0].text, L"Failed to save config file");
    }
}

TEST_F(Launcher, SaveWorksOnTheFileItReadInADirectoryWhoseNameIsNotUtf8) {
    // "café" in Latin-1 is no UTF-8; its wide spelling names another directory,
    // the UTF-8 one, made read-only here so that a save straying into it fails.
    std::string const latin1 = "caf\xE9/game/";
    std::string const twin = "caf\xC3\xA9/game/";
    struct Case {
        char const * name;
        bool readOnly;
    };
    Case const cases[] = {{"writable", false}, {"read-only, so the replace fails", true}};
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        t::resetMessageBoxes();
        // The first eight characters of the case name, "writable" or "read-onl", give each case
        // its own root directory.
        std::string const root = std::string(c.name).substr(0, 8) + "/";
        dir.write(root + latin1 + "russian.lng", kLanguage);
        dir.write(root + latin1 + "config_incl.lua", kOtherOptions);
        std::string const file = dir.write(root + latin1 + "app_config_incl.lua", options());
        std::string const twinFile = dir.write(root + twin + "app_config_incl.lua", options());
        using std::filesystem::perms;
        perms const readOnly = perms::owner_read | perms::group_read | perms::others_read;
        // The UTF-8 twin is always read-only, so a save that lands on it fails and is caught
        // below.
        std::filesystem::permissions(twinFile, readOnly);
        if (c.readOnly) std::filesystem::permissions(file, readOnly);
        // The prefix names the Latin-1 directory, so the launcher reads the file under it.
        global::setGlobalResourcePrefix(dir / root + "caf\xE9/");

        run([](t::DialogUser & user) {
            ASSERT_TRUE(user.click(IDC_GRASS_CHECK));
            ASSERT_TRUE(user.click(IDC_SAVE_BUTTON));
            user.cancel();
        });
        auto expected = savedDefaults();
        expected["application.appOptions.enableGrass"] = "false";
        // The file read is the one written: with the grass change when writable, unchanged when
        // read-only.
        EXPECT_EQ(readAll(file), c.readOnly ? options() : saved(expected));
        // The twin is never touched in either case.
        EXPECT_EQ(readAll(twinFile), options());
        EXPECT_FALSE(std::filesystem::exists(file + ".new"));
        EXPECT_FALSE(std::filesystem::exists(twinFile + ".new"));
        EXPECT_EQ(t::messageBoxCalls().size(), c.readOnly ? 1u : 0u);
    }
}

TEST_F(Launcher, MissingOptionFilesReadAsEmptyAndCannotBeSaved) {
    std::filesystem::remove(dir / "game/app_config_incl.lua");
    run([](t::DialogUser & user) {
        // Without the file, shadows read as unchecked and the tree box as checked. Refresh falls
        // back to the first rate, 60, and no resolution is selected (-1).
        EXPECT_EQ(user.checkState(IDC_SHADOWS_CHECK), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(user.checkState(IDC_HIGH_TREE_COUNT_CHECK), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(user.text(IDC_REFRESH_RATE_COMBO), L"60");
        EXPECT_EQ(user.selection(IDC_RESOLUTION_COMBO), -1);
        // Saving then fails with one message box and does not create the file.
        ASSERT_TRUE(user.click(IDC_SAVE_BUTTON));
        user.cancel();
    });
    EXPECT_EQ(t::messageBoxCalls().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "game/app_config_incl.lua"));
}

TEST_F(Launcher, LaunchSavesClosesAndStartsTheGameBesideTheLauncher) {
    INT_PTR result = run([](t::DialogUser & user) {
        ASSERT_TRUE(user.click(IDC_REFLECTIONS_CHECK));
        // Launch saves the dialog's values before the dialog closes with IDOK.
        ASSERT_TRUE(user.click(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    auto expected = savedDefaults();
    expected["application.appOptions.enableWaterReflection"] = "true";
    EXPECT_EQ(appOptions(), saved(expected));

    ASSERT_EQ(t::programStarts().size(), 1u);
    t::ProgramStart const start = t::programStarts()[0];
    // The launcher's own directory comes from the running module's path, and the game is expected
    // beside it.
    char self[4096] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string const launcherDir = std::filesystem::path(self).parent_path().string();
    EXPECT_EQ(start.program, launcherDir + "/zorvic.exe");
    // The wide file name, narrowed, must name the same program path.
    EXPECT_EQ(platform::win32::narrow(start.file), launcherDir + "/zorvic.exe");
    EXPECT_EQ(start.verb, L"open");
    EXPECT_EQ(start.parameters, L"");
    EXPECT_EQ(start.directory, L"");
    EXPECT_EQ(start.showCommand, SW_SHOWNORMAL);
    // The game is started with no owner window.
    EXPECT_FALSE(start.hasOwner);
    EXPECT_TRUE(t::messageBoxCalls().empty());
}

TEST_F(Launcher, AGameThatCannotStartIsReported) {
    t::setProgramStarter([](t::ProgramStart const &) { return SE_ERR_FNF; });
    // Even when the game cannot start, the dialog still ends with IDOK.
    EXPECT_EQ(run([](t::DialogUser & user) { user.confirm(); }), IDOK);
    ASSERT_EQ(t::messageBoxCalls().size(), 1u);
    std::wstring const text = t::messageBoxCalls()[0].text;
    // The message combines a fixed sentence, the program name and the system's text for the error
    // code.
    EXPECT_NE(text.find(L"The game could not be started"), std::wstring::npos) << platform::win32::narrow(text);
    EXPECT_NE(text.find(L"zorvic.exe"), std::wstring::npos);
    EXPECT_NE(text.find(L"The file was not found."), std::wstring::npos);
    EXPECT_EQ(t::messageBoxCalls()[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
}

TEST_F(Launcher, AFailedSaveDoesNotStopTheLaunch) {
    dir.write("game/app_config_incl.lua", "application.width\t=\t1024\r\n");
    // With a single key the save fails. It is reported once, and the game is still started.
    EXPECT_EQ(run([](t::DialogUser & user) { ASSERT_TRUE(user.click(IDOK)); }), IDOK);
    EXPECT_EQ(t::messageBoxCalls().size(), 1u);
    EXPECT_EQ(t::programStarts().size(), 1u);
}

TEST_F(Launcher, ExitClosesWithoutSaving) {
    EXPECT_EQ(run([](t::DialogUser & user) {
                  ASSERT_TRUE(user.click(IDC_GRASS_CHECK));
                  ASSERT_TRUE(user.click(IDCANCEL));
              }),
              IDCANCEL);
    // Exit drops the grass change: the file is unchanged and no program is started.
    EXPECT_EQ(appOptions(), options());
    EXPECT_TRUE(t::programStarts().empty());
}

TEST_F(Launcher, TheApplicationRunsTheDialogAndEnds) {
    t::scriptDialog([](t::DialogUser & user) {
        EXPECT_EQ(user.caption(), L"Настройка");
        user.cancel();
    });
    COptionsApp app;
    std::wstring line;
    // AfxWinMain runs the application object made just above and returns 0 after the dialog is
    // cancelled.
    EXPECT_EQ(AfxWinMain(GetModuleHandleA(nullptr), nullptr, &line[0], SW_SHOWNORMAL), 0);
    ASSERT_EQ(t::dialogBoxCalls().size(), 1u);
    // The dialog template is asked for by number, in the #-prefixed form.
    EXPECT_EQ(t::dialogBoxCalls()[0].templateName, "#102");
    EXPECT_EQ(app.m_registryKey, L"Local AppWizard-Generated Applications");
    // No main window remains after the run.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST_F(Launcher, AnUnreadableLanguageOrOptionFileIsShownAndEndsTheLauncher) {
    struct Case {
        char const * name;
        char const * file;
        bool present;
        std::string content;
        std::wstring message;
    };
    std::vector<Case> const cases = {
        {"missing", "game/russian.lng", false, "", L"game/russian.lng: the file cannot be opened"},
        {"no byte-order mark", "game/russian.lng", true, "IDL_SETUP_OK_BUTTON\tGo\r\n",
         L"game/russian.lng: Only suports BOM UTF8 laguage definitions"},
        {"bad line", "game/russian.lng", true, "\xEF\xBB\xBFIDL_SETUP_OK_BUTTON\tGo\\q\r\n",
         L"game/russian.lng: (1): unknown escape character"},
        {"UTF-16 option file", "game/config_incl.lua", true, std::string("\xFF\xFEv\0 \0=\0 \0" "1\0\r\0\n\0", 16),
         L"game/config_incl.lua: UTF-16 text (byte-order mark FF FE) is not supported"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        t::resetMessageBoxes();
        t::resetDialogs();
        dir.write("game/russian.lng", kLanguage);
        dir.write("game/config_incl.lua", kOtherOptions);
        // Removing the file first covers the missing case; every other case writes its content
        // back.
        std::filesystem::remove(dir / c.file);
        if (c.present) dir.write(c.file, c.content);
        COptionsApp app;
        std::wstring line;
        // A file that cannot be read makes AfxWinMain return 1.
        EXPECT_EQ(AfxWinMain(GetModuleHandleA(nullptr), nullptr, &line[0], SW_SHOWNORMAL), 1);
        ASSERT_EQ(t::messageBoxCalls().size(), 1u);
        std::wstring const text = t::messageBoxCalls()[0].text;
        ASSERT_GE(text.size(), c.message.size()) << platform::win32::narrow(text);
        // Only the end of the message is compared, so any text shown before the file name and
        // reason is allowed.
        EXPECT_EQ(text.substr(text.size() - c.message.size()), c.message);
        ASSERT_EQ(t::dialogBoxCalls().size(), 1u);
        // The dialog is still created but ends at once with IDABORT.
        EXPECT_EQ(t::dialogBoxCalls()[0].result, IDABORT);
        // Ending early does not touch the application option file.
        EXPECT_EQ(appOptions(), options());
    }
}

}  // namespace
