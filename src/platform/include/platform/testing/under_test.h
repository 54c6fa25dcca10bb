#pragma once
// A program that includes the control header is under test: its modal
// dialogs and message boxes are never shown on a desktop, even where a
// display is present, and answer as the tests script them. (The layer's own
// sources, which implement the control header, leave the mark alone.)
namespace platform {
namespace testing {

bool markUnderTest();
bool underTest();

#ifndef PLATFORM_LAYER_SOURCE
namespace detail {
inline bool const underTestMark = markUnderTest();
}  // namespace detail
#endif

}  // namespace testing
}  // namespace platform
