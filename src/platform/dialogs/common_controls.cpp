// The common controls' initialisation: the standard controls of dialogs.
#include "commctrl.h"
#include "dialogs/dialog_host.h"

BOOL InitCommonControlsEx(INITCOMMONCONTROLSEX const * request) {
    if (!request || request->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::dialogs::registerControlClasses();
    return TRUE;
}

void InitCommonControls() { platform::dialogs::registerControlClasses(); }
