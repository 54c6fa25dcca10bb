#pragma once
// Test control of the built-in modules LoadLibrary finds.
namespace platform {
namespace testing {

// Hides (or shows again) a built-in module, as if the system had no such DLL.
void hideBuiltinModule(char const * fileName, bool hidden);

}  // namespace testing
}  // namespace platform
