#pragma once
// The device settings dialog: adapter, device type, windowed or fullscreen,
// adapter format, resolution, refresh rate, back-buffer and depth-stencil
// formats, multisampling, vertex processing and present interval, chosen
// among the records of the enumeration. The template is dialog 144 of the
// game's resources; every choice narrows the lists that follow it.
#include <windows.h>

#include "engine/app/D3DEnumeration.h"
#include "engine/app/D3DSettings.h"

// The dialog's template and its controls.
enum {
    IDD_SELECTDEVICE = 144,
    IDC_DEVICE_COMBO = 1000,
    IDC_ADAPTER_COMBO = 1002,
    IDC_ADAPTERFORMAT_COMBO = 1003,
    IDC_RESOLUTION_COMBO = 1004,
    IDC_MULTISAMPLE_COMBO = 1005,
    IDC_REFRESHRATE_COMBO = 1006,
    IDC_BACKBUFFERFORMAT_COMBO = 1007,
    IDC_DEPTHSTENCILBUFFERFORMAT_COMBO = 1008,
    IDC_VERTEXPROCESSING_COMBO = 1009,
    IDC_PRESENTINTERVAL_COMBO = 1010,
    IDC_MULTISAMPLE_QUALITY_COMBO = 1011,
    IDC_WINDOW = 1016,
    IDC_FULLSCREEN = 1018
};

class CDeviceSettingsDialog {
public:
    // Keeps the enumerator and edits a copy of the settings. One dialog can
    // be open at a time.
    CDeviceSettingsDialog(CD3DEnumerator * enumeration, CD3DSettings * settings);
    ~CDeviceSettingsDialog();
    CDeviceSettingsDialog(CDeviceSettingsDialog const &) = delete;
    CDeviceSettingsDialog & operator=(CDeviceSettingsDialog const &) = delete;

    // Runs dialog 144 modally: IDOK or IDCANCEL (-1 without the template).
    INT_PTR ShowDialog(HWND owner);
    void GetFinalSettings(CD3DSettings * settings) const { *settings = this->settings; }

private:
    static INT_PTR CALLBACK StaticDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    void OnInitDialog();
    void AdapterChanged();
    void DeviceChanged();
    void WindowedFullscreenChanged();
    void AdapterFormatChanged();
    void ResolutionChanged();
    void RefreshRateChanged();
    void BackBufferFormatChanged();
    void DepthStencilBufferFormatChanged();
    void MultisampleTypeChanged();
    void MultisampleQualityChanged();
    void VertexProcessingChanged();
    void PresentIntervalChanged();

    // The combo box operations.
    void ComboBoxAdd(int id, LPARAM data, char const * text);
    void ComboBoxSelectIndex(int id, int index);
    bool ComboBoxSelect(int id, LPARAM data);
    // Selects the entry holding the value, else the first one there is.
    void ComboBoxSelectOrFirst(int id, LPARAM data);
    LPARAM ComboBoxSelected(int id) const;
    bool ComboBoxSomethingSelected(int id) const;
    int ComboBoxCount(int id) const;
    void ComboBoxClear(int id);
    bool ComboBoxContainsText(int id, char const * text) const;

    HWND hDlg;
    CD3DEnumerator * enumeration;
    CD3DSettings settings;
};
