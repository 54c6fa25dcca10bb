// The launcher's resource script: the application icon and the setup dialog.
#include <windows.h>
#include "platform/resources.h"

#include "resource.h"

namespace {

// A 32 x 32 icon: a green field with a lighter frame.
platform::resources::Image applicationIcon() {
    // Pixels are stored row by row, so pixel (x, y) sits at index y * 32 + x of the 1024 entries.
    platform::resources::Image icon;
    icon.pixels.resize(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Columns and rows 0 to 2 and 29 to 31 form the frame, a 3-pixel border on each side.
            // Everything from 3 to 28 in both directions is the field.
            bool const frame = x < 3 || y < 3 || x > 28 || y > 28;
            icon.pixels[static_cast<size_t>(y * 32 + x)] = frame ? 0xFF9CD67Au : 0xFF2E7D32u;
        }
    return icon;
}

// Positions and sizes below are in dialog units, scaled from the 8-point font named here rather
// than given in pixels.
platform::resources::Dialog setupDialog() {
    platform::resources::Dialog d;
    d.caption = "~Setup";
    d.style = DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | DS_CENTER | WS_POPUP | WS_VISIBLE | WS_CAPTION;
    d.cx = 250;
    d.cy = 135;
    d.fontFace = "MS Shell Dlg";
    d.fontSize = 8;
    // These shared style sets keep every control of one kind alike. Each entry below ORs in only
    // its extra bits, such as CBS_SORT or BS_PUSHLIKE.
    DWORD const list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
    DWORD const check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
    DWORD const label = SS_LEFT | WS_VISIBLE;
    DWORD const button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    // The control identifiers come from resource.h and are what the options dialog binds to. The
    // resolution and texture lists carry CBS_SORT, so the combo box keeps their entries in sorted
    // order rather than insertion order. The Launch button uses IDOK, so pressing it or Enter runs
    // the dialog's OnOK. Exit uses IDCANCEL, which closes the dialog without saving.
    d.controls = {
        {"BUTTON", "", IDC_STATIC, BS_GROUPBOX | WS_VISIBLE, 7, 7, 236, 100},
        {"STATIC", "~Resolution", IDC_RESOLUTION_STATIC, label, 14, 20, 72, 8},
        {"COMBOBOX", "", IDC_RESOLUTION_COMBO, list | CBS_SORT, 88, 18, 80, 100},
        {"BUTTON", "~", IDC_PIXEL_FORMAT_CHECK, check | BS_PUSHLIKE, 174, 17, 62, 14},
        {"STATIC", "~Max Refresh Rate", IDC_REFRESH_RATE_STATIC, label, 14, 36, 72, 8},
        {"COMBOBOX", "", IDC_REFRESH_RATE_COMBO, list, 88, 34, 80, 100},
        {"STATIC", "~Texture quality", IDC_TEXTURE_STATIC, label, 14, 52, 72, 8},
        {"COMBOBOX", "", IDC_TEXTURE_COMBO, list | CBS_SORT, 88, 50, 80, 60},
        {"BUTTON", "~Use shadows", IDC_SHADOWS_CHECK, check, 14, 68, 110, 10},
        {"BUTTON", "~Use reflections", IDC_REFLECTIONS_CHECK, check, 14, 80, 110, 10},
        {"BUTTON", "~Post processing", IDC_POST_PROCESSING_CHECK, check, 14, 92, 110, 10},
        {"BUTTON", "~Render grass", IDC_GRASS_CHECK, check, 128, 68, 108, 10},
        {"BUTTON", "~High tree count", IDC_HIGH_TREE_COUNT_CHECK, check, 128, 80, 108, 10},
        {"BUTTON", "~Save", IDC_SAVE_BUTTON, button, 7, 114, 50, 14},
        {"BUTTON", "~Reset", IDC_RESET_BUTTON, button, 61, 114, 50, 14},
        {"BUTTON", "~Launch game", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 127, 114, 62, 14},
        {"BUTTON", "~Exit", IDCANCEL, button, 193, 114, 50, 14},
    };
    return d;
}

}  // namespace

// main.cpp calls this while initialising a namespace-scope constant defined before theApp. Both
// resources are therefore registered before the application object is constructed.
void registerLauncherResources() {
    platform::resources::addIcon(IDR_MAINFRAME, applicationIcon());
    platform::resources::addDialog(IDD_SETUP_DIALOG, setupDialog());
}
