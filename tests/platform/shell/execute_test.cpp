// ShellExecute starts a program directly, without a command interpreter or a
// search, and does not wait for it.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include "platform/testing.h"
#include "win32/utf8.h"

#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace t = platform::testing;

namespace {

class ShellExecuteTest : public ::testing::Test {
protected:
    // The script treats its first argument as the output path, writes to a .part file and renames
    // it only when done, so output() can take the file's existence to mean its contents are
    // complete.
    void SetUp() override {
        // The tests below count entries in programStarts(), so the records are reset at both ends
        // of each test.
        t::resetProgramStarts();
        // The program writes where it ran and what it was given.
        program = dir.write("bin/Game.exe",
                            "#!/bin/sh\n"
                            "out=\"$1\"; shift\n"
                            "{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$out.part\"\n"
                            "mv \"$out.part\" \"$out\"\n");
        // owner_all gives the owner read, write and execute; the execute bit is what lets the
        // script start, while readme.txt in the failure test, which skips this call, is expected
        // to be refused.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        // The working directory for the first test, which the script prints with pwd.
        std::filesystem::create_directory(dir / "work");
    }
    void TearDown() override { t::resetProgramStarts(); }

    // Wraps ShellExecuteW with no owner window and reads the returned handle as a number: above 32
    // means the program was started, 32 or below is an SE_ERR_ code.
    static INT_PTR start(std::wstring const & file, std::wstring const & parameters, std::wstring const & directory,
                         wchar_t const * verb = L"open") {
        return reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, verb, file.c_str(), parameters.c_str(), directory.c_str(), SW_SHOWNORMAL));
    }

    // What the program wrote, once it has written it.
    std::string output(std::string const & name) const {
        std::string const path = dir / name;
        // Polls every 10 ms for at most 1000 rounds, about ten seconds, because ShellExecute
        // returns before the program has written anything.
        for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return readAll(path);
    }

    // Converts UTF-8 paths into the wide strings ShellExecuteW takes.
    static std::wstring wide(std::string const & text) { return platform::win32::widen(text.c_str()); }

    TempDir dir;
    std::string program;
};

TEST_F(ShellExecuteTest, TheProgramRunsWithItsArgumentsInTheGivenDirectory) {
    std::wstring const out = wide(dir / "out.txt");
    // The parameters split into four arguments: the quoted output path, plain, two words held
    // together by quotes, and a"quote, where a backslash makes the quote literal; the script
    // echoes all but the first.
    INT_PTR result = start(wide(program), L"\"" + out + L"\" plain \"two words\" a\\\"quote", wide(dir / "work"));
    EXPECT_GT(result, 32);
    EXPECT_EQ(output("out.txt"), (dir / "work") + "\n[plain]\n[two words]\n[a\"quote]\n");
    // The record holds the full program path and all four arguments, the output path included.
    ASSERT_EQ(t::programStarts().size(), 1u);
    EXPECT_EQ(t::programStarts()[0].program, program);
    EXPECT_EQ(t::programStarts()[0].arguments.size(), 4u);
}

TEST_F(ShellExecuteTest, ARelativeNameIsFoundInTheGivenDirectoryOnly) {
    // Windows separators and another case of the name still find the file.
    std::wstring const out = wide(dir / "relative.txt");
    // GAME.EXE differs in case from Game.exe; with bin as the directory the name is found there,
    // and bin also becomes the working directory that pwd prints.
    EXPECT_GT(start(L"GAME.EXE", L"\"" + out + L"\"", wide(dir / "bin")), 32);
    EXPECT_EQ(output("relative.txt"), (dir / "bin") + "\n");
    // Not looked for anywhere else: not in PATH, not beside the caller.
    std::string const path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // With PATH pointing at bin and no directory given, the bare name must still fail with
    // SE_ERR_FNF; PATH is saved first and restored afterwards so later tests see it unchanged.
    setenv("PATH", (dir / "bin").c_str(), 1);
    EXPECT_EQ(start(L"Game.exe", L"", L""), SE_ERR_FNF);
    setenv("PATH", path.c_str(), 1);
}

TEST_F(ShellExecuteTest, FailuresAreReportedByTheirCodes) {
    dir.write("bin/readme.txt", "not a program");
    std::filesystem::create_directory(dir / "bin/folder");
    struct Case {
        char const * name;
        std::wstring file;
        std::wstring directory;
        wchar_t const * verb;
        INT_PTR result;
    };
    // A relative name with a directory that does not exist gives SE_ERR_PNF rather than
    // SE_ERR_FNF, a folder is refused like a file that can't be run, and any verb but open has no
    // association.
    std::vector<Case> const cases = {
        {"missing file", wide(dir / "bin/none.exe"), L"", L"open", SE_ERR_FNF},
        {"missing directory", L"Game.exe", wide(dir / "nowhere"), L"open", SE_ERR_PNF},
        {"not executable", wide(dir / "bin/readme.txt"), L"", L"open", SE_ERR_ACCESSDENIED},
        {"a folder", wide(dir / "bin/folder"), L"", L"open", SE_ERR_ACCESSDENIED},
        {"another verb", wide(program), L"", L"print", SE_ERR_NOASSOC},
        {"no file", L"", L"", L"open", SE_ERR_FNF},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(start(c.file, L"", c.directory, c.verb), c.result);
        // The last error is set to the same number that start returns.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.result));
    }
}

TEST_F(ShellExecuteTest, AReplacedStarterRecordsInsteadOfStarting) {
    // The replacement starter's value comes back from ShellExecute as is: 42 here, since the
    // parameters hold one argument; nothing runs, so no output file appears.
    t::setProgramStarter([](t::ProgramStart const & s) { return s.arguments.size() == 1 ? 42 : 0; });
    EXPECT_EQ(start(wide(program), L"only", L""), 42);
    EXPECT_FALSE(std::filesystem::exists(dir / "only"));
    ASSERT_EQ(t::programStarts().size(), 1u);
    EXPECT_EQ(t::programStarts()[0].verb, L"open");
    EXPECT_EQ(t::programStarts()[0].result, 42);
}

}  // namespace
