#pragma once
// Test control of ShellExecute: each start is recorded, and a test may
// replace the starter so that nothing is spawned.
#include "platform/win32/types.h"
#include "platform/testing/under_test.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace testing {

struct ProgramStart {
    bool hasOwner = false;
    std::wstring verb;
    std::wstring file;
    std::wstring parameters;
    std::wstring directory;
    int showCommand = 0;
    std::string program;                  // the host path that was (or would be) run
    std::vector<std::string> arguments;   // after the program itself
    int result = 0;                       // what ShellExecute returned
};

// Replaces the real start: the function gets the start and returns
// ShellExecute's result (above 32 for success). An empty function brings the
// real start back.
void setProgramStarter(std::function<int(ProgramStart const &)> starter);
std::vector<ProgramStart> programStarts();
// Forgets the record and brings the real start back.
void resetProgramStarts();

}  // namespace testing
}  // namespace platform
