/*
 * Answers every settings dialog request with IDCANCEL, leaving settings untouched.
 */
#include "engine/D3DSettingsDialogRunner.h"

INT_PTR runDeviceSettingsDialog(CD3DEnumerator *, CD3DSettings *, HWND) { return IDCANCEL; }
