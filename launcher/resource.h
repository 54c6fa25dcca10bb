#pragma once
// Identifiers of the launcher's resources.
#define IDR_MAINFRAME 128
#define IDD_SETUP_DIALOG 102
#define IDC_TEXTURE_STATIC 102
#define IDC_TEXTURE_COMBO 1000
#define IDC_SHADOWS_CHECK 1001
#define IDC_REFLECTIONS_CHECK 1002
#define IDC_GRASS_CHECK 1004
#define IDC_RESET_BUTTON 1005
#define IDC_HIGH_TREE_COUNT_CHECK 1007
#define IDC_RESOLUTION_COMBO 1008
#define IDC_RESOLUTION_STATIC 1009
#define IDC_REFRESH_RATE_COMBO 1010
#define IDC_PIXEL_FORMAT_CHECK 1011
#define IDC_SAVE_BUTTON 1012
#define IDC_POST_PROCESSING_CHECK 1013
#define IDC_REFRESH_RATE_STATIC 1014
#define IDC_STATIC (-1)

// Registers the launcher's icon and dialog with the program's resources, as
// its compiled resource script would supply them.
void registerLauncherResources();
