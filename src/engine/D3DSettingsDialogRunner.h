#pragma once
// Where the framework opens the device settings dialog on a copy of its
// settings. Until the dialog exists every request is answered "cancelled",
// which leaves the application's settings as they were.
#include <windows.h>

#include "engine/D3DEnumeration.h"
#include "engine/D3DSettings.h"

// IDOK when the user confirmed; the edited settings are then in *settings.
INT_PTR runDeviceSettingsDialog(CD3DEnumerator * enumeration, CD3DSettings * settings, HWND owner);
