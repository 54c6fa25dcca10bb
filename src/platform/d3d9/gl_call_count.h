#pragma once
// A testing switch in the GL function loader: while on, every call the
// backend makes to GL (bar the queries for errors and for which context is
// current) is counted by function name, so a test can see what a draw really
// sends.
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
