#pragma once
// Win32 error codes for the host's errno values; not for the engine.
#include "platform/win32/errors.h"

namespace platform {
namespace win32 {

// The Win32 code for an errno value, as the file calls report it.
DWORD errorFromErrno(int err);
// Sets the thread's last error from errno and returns it.
DWORD setLastErrorFromErrno();

}  // namespace win32
}  // namespace platform
