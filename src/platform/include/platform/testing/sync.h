#pragma once
// Test view of the layer's waits.
#include <cstddef>
#include <string>

namespace platform {
namespace testing {

// How many threads are blocked right now in a wait that includes the object
// behind the handle. Lets a test know a thread is waiting before it signals.
size_t waitingThreads(void * handle);

// The directory, private to the user, that holds the files through which
// the user's processes share named mutexes; empty when it cannot be had.
std::string namedObjectDirectory();

}  // namespace testing
}  // namespace platform
