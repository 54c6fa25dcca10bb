// The keyboard's accessibility settings, as SystemParametersInfo reads and
// writes them. They start as a desktop has them: available, with their hot
// keys active, switched off.
#include "windows.h"
#include "win32/input_internals.h"

#include <mutex>

namespace {

struct Settings {
    std::mutex lock;
    STICKYKEYS sticky;
    TOGGLEKEYS toggle;
    FILTERKEYS filter;
    Settings() { reset(); }
    void reset() {
        sticky = {sizeof(STICKYKEYS), SKF_AVAILABLE | SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY | SKF_HOTKEYSOUND | SKF_INDICATOR};
        toggle = {sizeof(TOGGLEKEYS), TKF_AVAILABLE | TKF_HOTKEYACTIVE | TKF_CONFIRMHOTKEY | TKF_HOTKEYSOUND};
        filter = {sizeof(FILTERKEYS), FKF_AVAILABLE | FKF_HOTKEYACTIVE | FKF_CONFIRMHOTKEY | FKF_HOTKEYSOUND,
                  1000, 1000, 500, 0};
    }
};

Settings & settings() {
    static Settings * instance = new Settings;
    return *instance;
}

// The caller's structure must say its own size, and so must uiParam.
template <class T>
BOOL transfer(T & stored, UINT uiParam, PVOID pvParam, bool set) {
    T * given = static_cast<T *>(pvParam);
    if (!given || uiParam != sizeof(T) || given->cbSize != sizeof(T)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (set)
        stored = *given;
    else
        *given = stored;
    return TRUE;
}

}  // namespace

BOOL SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT) {
    Settings & s = settings();
    std::lock_guard<std::mutex> guard(s.lock);
    switch (action) {
    case SPI_GETSTICKYKEYS: return transfer(s.sticky, uiParam, pvParam, false);
    case SPI_SETSTICKYKEYS: return transfer(s.sticky, uiParam, pvParam, true);
    case SPI_GETTOGGLEKEYS: return transfer(s.toggle, uiParam, pvParam, false);
    case SPI_SETTOGGLEKEYS: return transfer(s.toggle, uiParam, pvParam, true);
    case SPI_GETFILTERKEYS: return transfer(s.filter, uiParam, pvParam, false);
    case SPI_SETFILTERKEYS: return transfer(s.filter, uiParam, pvParam, true);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

namespace platform {
namespace win32 {
void resetAccessibility() {
    Settings & s = settings();
    std::lock_guard<std::mutex> guard(s.lock);
    s.reset();
}
}  // namespace win32
}  // namespace platform
