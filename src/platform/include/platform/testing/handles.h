#pragma once
// What tests can see of kernel object handles.
#include <cstddef>

namespace platform {
namespace testing {

// Open handles of the process; tests use it to find leaked handles.
size_t openHandleCount();

}  // namespace testing
}  // namespace platform
