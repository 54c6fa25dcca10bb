#pragma once
// Test view of the layer's waits.
#include <cstddef>

namespace platform {
namespace testing {

// How many threads are blocked right now in a wait that includes the object
// behind the handle. Lets a test know a thread is waiting before it signals.
size_t waitingThreads(void * handle);

}  // namespace testing
}  // namespace platform
