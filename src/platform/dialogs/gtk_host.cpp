// The desktop host: dialog boxes shown with GTK 3.
#include "dialogs/dialog_host.h"
#include "platform/testing/dialogs.h"

namespace platform {
namespace dialogs {

DialogHost * desktopHost() { return nullptr; }

}  // namespace dialogs

namespace testing {
namespace desktop {
bool available() { return false; }
void whenShown(std::function<void(HWND dialog)>) {}
bool click(HWND, int) { return false; }
bool choose(HWND, int, int) { return false; }
std::wstring shownText(HWND, int) { return std::wstring(); }
bool saveScreenshot(HWND, std::string const &) { return false; }
}  // namespace desktop
}  // namespace testing
}  // namespace platform
