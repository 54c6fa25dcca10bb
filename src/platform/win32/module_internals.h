#pragma once
// The built-in module registry, for the layer's stand-ins for system DLLs; not
// for the engine.
#include "platform/win32/module.h"

namespace platform {
namespace win32 {

// Adds a built-in library under its file name ("DBGHELP.DLL"); its exports
// are looked up by name. Names compare without regard to case.
void registerBuiltinModule(char const * fileName, char const * procName, FARPROC proc);

}  // namespace win32
}  // namespace platform
