#pragma once
// Captures what the engine writes with OutputDebugString.
#include "platform/testing/under_test.h"
#include <string>

namespace platform {
namespace testing {

// While capturing, debugger output is kept in memory instead of going to
// standard error.
void captureDebugOutput(bool enable);
std::string capturedDebugOutput();
void clearDebugOutput();

}  // namespace testing
}  // namespace platform
