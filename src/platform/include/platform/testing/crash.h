#pragma once
// What tests need to know about crash handling.
namespace platform {
namespace testing {

// Exit status of a process whose unhandled-exception filter answered
// EXCEPTION_EXECUTE_HANDLER.
constexpr int crashExitStatus = 3;

}  // namespace testing
}  // namespace platform
