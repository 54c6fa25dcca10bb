/*
 * Checks get_module_name against the running test binary. Under its own name it yields the bare
 * file name, and under a hard link named Game.v2.exe it yields Game.v2, cut at the last dot. The
 * second case runs the binary again through the link with MODULE_NAME_PRINT set. A static
 * initializer makes that child print its name and exit before any test runs.
 */
#include <gtest/gtest.h>

#include "utils/ModuleName.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string executablePath() {
    char buffer[4096] = {};
    // readlink does not terminate the buffer, so the string is built from the length it returns; a
    // failure gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}
}  // namespace

TEST(ModuleName, IsTheExecutableFileWithoutItsDirectory) {
    EXPECT_EQ(get_module_name(), "test_app_foundation");
}

// When started by the test below through a differently named link, the
// program only prints its module name.
[[maybe_unused]] bool const printOnly = [] {
    if (!std::getenv("MODULE_NAME_PRINT")) return false;
    std::printf("module=[%s]\n", get_module_name().c_str());
    std::fflush(stdout);
    // _exit ends the child at once, skipping the test runner and static destructors.
    _exit(0);
}();

TEST(ModuleName, DropsEverythingFromTheLastDot) {
    std::string self = executablePath();
    ASSERT_FALSE(self.empty());
    std::string link = self.substr(0, self.rfind('/') + 1) + "Game.v2.exe";
    // Removes a link left by an earlier run, because link fails when the name already exists.
    unlink(link.c_str());
    ASSERT_EQ(::link(self.c_str(), link.c_str()), 0);
    std::string command = "MODULE_NAME_PRINT=1 '" + link + "'";
    std::string output;
    if (FILE * child = popen(command.c_str(), "r")) {
        char chunk[256];
        while (size_t n = std::fread(chunk, 1, sizeof(chunk), child)) output.append(chunk, n);
        pclose(child);
    }
    unlink(link.c_str());
    // The child's whole output is streamed on failure, so a wrong name shows up in the message.
    EXPECT_NE(output.find("module=[Game.v2]"), std::string::npos) << output;
}
