#pragma once
// A testing switch in the GL function loader: while on, the calls the
// backend makes to GL for drawing, clearing, copying and its objects are
// counted by function name, so a test can see what a draw really sends.
// Queries (errors, compile status, the current context) and the context's
// own setup are not counted.
#include <map>
#include <string>

namespace platform {
namespace d3d9 {
namespace glcalls {

void setCounting(bool on);
// Calls since counting was switched on or the counts cleared, by name ("glDrawArrays").
std::map<std::string, unsigned> counts();
void clearCounts();

}  // namespace glcalls
}  // namespace d3d9
}  // namespace platform
