/*
 * Runs the modal device-settings dialog as a cascade of dependent combo boxes, from adapter
 * through device, windowed or fullscreen, adapter format, resolution, refresh rate, back-buffer
 * and depth/stencil formats and multisample type and quality, down to vertex processing and
 * present interval. Each handler reads its combo's selection, stores it in settings, refills the
 * next combo from the enumeration records and reselects the stored value or the first entry.
 * Selecting posts CBN_SELCHANGE to the dialog, so the next handler runs later from the message
 * queue, and one selection in OnInitDialog sets off the whole chain. Item data holds either a
 * record address or a 32-bit value, which each handler casts back to what its combo stores.
 */
#include "engine/app/DeviceSettingsDialog.h"

#include "engine/app/DXUtil.h"

#include <cstdio>
#include <cstring>

namespace {

// The open dialog, for the dialog procedure.
CDeviceSettingsDialog * gOpenDialog = nullptr;

char const * DevTypeName(D3DDEVTYPE type) {
    switch (type) {
    case D3DDEVTYPE_HAL: return "D3DDEVTYPE_HAL";
    case D3DDEVTYPE_REF: return "D3DDEVTYPE_REF";
    case D3DDEVTYPE_SW: return "D3DDEVTYPE_SW";
    default: return "Unknown devType";
    }
}

char const * MultisampleTypeName(D3DMULTISAMPLE_TYPE type) {
    static char const * const names[] = {
        "D3DMULTISAMPLE_NONE",       "D3DMULTISAMPLE_NONMASKABLE", "D3DMULTISAMPLE_2_SAMPLES",
        "D3DMULTISAMPLE_3_SAMPLES",  "D3DMULTISAMPLE_4_SAMPLES",   "D3DMULTISAMPLE_5_SAMPLES",
        "D3DMULTISAMPLE_6_SAMPLES",  "D3DMULTISAMPLE_7_SAMPLES",   "D3DMULTISAMPLE_8_SAMPLES",
        "D3DMULTISAMPLE_9_SAMPLES",  "D3DMULTISAMPLE_10_SAMPLES",  "D3DMULTISAMPLE_11_SAMPLES",
        "D3DMULTISAMPLE_12_SAMPLES", "D3DMULTISAMPLE_13_SAMPLES",  "D3DMULTISAMPLE_14_SAMPLES",
        "D3DMULTISAMPLE_15_SAMPLES", "D3DMULTISAMPLE_16_SAMPLES",
    };
    // The table's index equals the enum value, for example D3DMULTISAMPLE_4_SAMPLES is 4 and gives
    // names[4]. The DWORD cast makes a negative value wrap to a large one, so it falls to the
    // unknown text.
    return static_cast<DWORD>(type) <= 16 ? names[type] : "Unknown Multisample Type";
}

char const * VertexProcessingTypeName(VertexProcessingType type) {
    switch (type) {
    case SOFTWARE_VP: return "SOFTWARE_VP";
    case MIXED_VP: return "MIXED_VP";
    case HARDWARE_VP: return "HARDWARE_VP";
    case PURE_HARDWARE_VP: return "PURE_HARDWARE_VP";
    default: return "Unknown VertexProcessingType";
    }
}

char const * PresentIntervalName(UINT interval) {
    switch (interval) {
    case D3DPRESENT_INTERVAL_DEFAULT: return "D3DPRESENT_INTERVAL_DEFAULT";
    case D3DPRESENT_INTERVAL_ONE: return "D3DPRESENT_INTERVAL_ONE";
    case D3DPRESENT_INTERVAL_TWO: return "D3DPRESENT_INTERVAL_TWO";
    case D3DPRESENT_INTERVAL_THREE: return "D3DPRESENT_INTERVAL_THREE";
    case D3DPRESENT_INTERVAL_FOUR: return "D3DPRESENT_INTERVAL_FOUR";
    case D3DPRESENT_INTERVAL_IMMEDIATE: return "D3DPRESENT_INTERVAL_IMMEDIATE";
    default: return "Unknown PresentInterval";
    }
}

// Integer item data keeps its 32 bits; records are kept by address.
LPARAM Data(DWORD value) { return static_cast<LPARAM>(value); }
// Handlers recover the record by reinterpret_cast of the selected item data back to the same
// pointer type.
template <class T>
LPARAM Data(T * record) {
    return reinterpret_cast<LPARAM>(record);
}

// Packs width into the low 16 bits and height into the high 16, keeping only 16 bits of each. For
// example, 1024 by 768 becomes 0x03000400, which ResolutionChanged unpacks with LOWORD and HIWORD.
LPARAM ResolutionData(UINT width, UINT height) { return Data(static_cast<DWORD>(MAKELONG(width, height))); }

}  // namespace

// The settings pointer is dereferenced here, so it must not be null. A newer instance replaces an
// older one in gOpenDialog.
CDeviceSettingsDialog::CDeviceSettingsDialog(CD3DEnumerator * enumeration, CD3DSettings * settings)
    : hDlg(nullptr), enumeration(enumeration), settings(*settings) {
    gOpenDialog = this;
}

CDeviceSettingsDialog::~CDeviceSettingsDialog() {
    // Clears the global only if it still names this instance, so destroying an older dialog leaves
    // a newer one reachable.
    if (gOpenDialog == this) gOpenDialog = nullptr;
}

INT_PTR CDeviceSettingsDialog::ShowDialog(HWND owner) {
    // Blocks until EndDialog and returns the id passed there, IDOK or IDCANCEL. The null instance
    // loads the template from the executable's own module.
    return DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SELECTDEVICE), owner, StaticDialogProc, 0);
}

INT_PTR CALLBACK CDeviceSettingsDialog::StaticDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // With no open instance the message is left to the default dialog handling.
    return gOpenDialog ? gOpenDialog->DialogProc(dialog, message, wParam, lParam) : FALSE;
}

INT_PTR CDeviceSettingsDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        // hDlg must be set before OnInitDialog because every combo helper finds its control
        // through it.
        hDlg = dialog;
        OnInitDialog();
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    WORD const id = LOWORD(wParam);
    WORD const code = HIWORD(wParam);
    switch (id) {
    case IDOK:
    case IDCANCEL:
        EndDialog(dialog, id);
        return TRUE;
    // The radio buttons react to any notification code, so they are checked before the filter for
    // selection changes.
    case IDC_WINDOW:
    case IDC_FULLSCREEN:
        WindowedFullscreenChanged();
        return TRUE;
    default: break;
    }
    // Only selection changes drive the cascade; other combo notifications fall through unhandled.
    if (code != CBN_SELCHANGE) return FALSE;
    switch (id) {
    case IDC_ADAPTER_COMBO: AdapterChanged(); break;
    case IDC_DEVICE_COMBO: DeviceChanged(); break;
    case IDC_ADAPTERFORMAT_COMBO: AdapterFormatChanged(); break;
    case IDC_RESOLUTION_COMBO: ResolutionChanged(); break;
    case IDC_REFRESHRATE_COMBO: RefreshRateChanged(); break;
    case IDC_BACKBUFFERFORMAT_COMBO: BackBufferFormatChanged(); break;
    case IDC_DEPTHSTENCILBUFFERFORMAT_COMBO: DepthStencilBufferFormatChanged(); break;
    case IDC_MULTISAMPLE_COMBO: MultisampleTypeChanged(); break;
    case IDC_MULTISAMPLE_QUALITY_COMBO: MultisampleQualityChanged(); break;
    case IDC_VERTEXPROCESSING_COMBO: VertexProcessingChanged(); break;
    case IDC_PRESENTINTERVAL_COMBO: PresentIntervalChanged(); break;
    default: return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- the cascade

void CDeviceSettingsDialog::OnInitDialog() {
    // The adapter list may be missing, which the loop guards against, leaving the adapter combo
    // empty.
    CItemArray const * adapters = enumeration->adapterInfos.get();
    // A group that was never filled (no fullscreen mode, say) has no combo.
    D3DDeviceCombo const * combo = settings.PDeviceCombo();
    for (UINT i = 0; adapters && i < adapters->getCount(); ++i) {
        D3DAdapterInfo * adapter = pointerAt<D3DAdapterInfo>(*adapters, i);
        ComboBoxAdd(IDC_ADAPTER_COMBO, Data(adapter), adapter->adapterIdentifier.Description);
        if (combo && adapter->adapterOrdinal == combo->adapterOrdinal)
            ComboBoxSelectIndex(IDC_ADAPTER_COMBO, ComboBoxCount(IDC_ADAPTER_COMBO) - 1);
    }
    // Selecting posts a selection change, so AdapterChanged runs next from the message queue.
    if (!ComboBoxSomethingSelected(IDC_ADAPTER_COMBO) && ComboBoxCount(IDC_ADAPTER_COMBO) > 0)
        ComboBoxSelectIndex(IDC_ADAPTER_COMBO, 0);
}

void CDeviceSettingsDialog::AdapterChanged() {
    auto * adapter = reinterpret_cast<D3DAdapterInfo *>(ComboBoxSelected(IDC_ADAPTER_COMBO));
    if (!adapter) return;
    (settings.isWindowed ? settings.windowedAdapterInfo : settings.fullscreenAdapterInfo) = adapter;

    // The current group's combo is used only to preselect the matching device type.
    D3DDeviceCombo const * combo = settings.PDeviceCombo();
    ComboBoxClear(IDC_DEVICE_COMBO);
    for (UINT i = 0; i < adapter->deviceInfos.getCount(); ++i) {
        D3DDeviceInfo * device = pointerAt<D3DDeviceInfo>(adapter->deviceInfos, i);
        ComboBoxAdd(IDC_DEVICE_COMBO, Data(device), DevTypeName(device->devType));
        if (combo && device->devType == combo->devType)
            ComboBoxSelectIndex(IDC_DEVICE_COMBO, ComboBoxCount(IDC_DEVICE_COMBO) - 1);
    }
    if (!ComboBoxSomethingSelected(IDC_DEVICE_COMBO) && ComboBoxCount(IDC_DEVICE_COMBO) > 0)
        ComboBoxSelectIndex(IDC_DEVICE_COMBO, 0);
}

void CDeviceSettingsDialog::DeviceChanged() {
    auto * device = reinterpret_cast<D3DDeviceInfo *>(ComboBoxSelected(IDC_DEVICE_COMBO));
    if (!device) return;
    (settings.isWindowed ? settings.windowedDeviceInfo : settings.fullscreenDeviceInfo) = device;

    // Scans the device's combos to learn which modes it can run in at all, so a radio button is
    // disabled when no combo supports it.
    bool hasWindowed = false, hasFullscreen = false;
    for (UINT i = 0; i < device->deviceCombos.getCount(); ++i) {
        bool const windowedCombo = pointerAt<D3DDeviceCombo>(device->deviceCombos, i)->isWindowed;
        hasWindowed = hasWindowed || windowedCombo;
        hasFullscreen = hasFullscreen || !windowedCombo;
    }
    EnableWindow(GetDlgItem(hDlg, IDC_WINDOW), hasWindowed);
    EnableWindow(GetDlgItem(hDlg, IDC_FULLSCREEN), hasFullscreen);
    // Falls to fullscreen when the group in force is windowed but this device has no windowed
    // combo.
    bool const windowed = settings.isWindowed && hasWindowed;
    CheckDlgButton(hDlg, IDC_WINDOW, windowed ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, IDC_FULLSCREEN, windowed ? BST_UNCHECKED : BST_CHECKED);
    // Called directly because CheckDlgButton posts no command, so no BN_CLICKED would reach
    // DialogProc.
    WindowedFullscreenChanged();
}

void CDeviceSettingsDialog::WindowedFullscreenChanged() {
    auto * adapter = reinterpret_cast<D3DAdapterInfo *>(ComboBoxSelected(IDC_ADAPTER_COMBO));
    auto * device = reinterpret_cast<D3DDeviceInfo *>(ComboBoxSelected(IDC_DEVICE_COMBO));
    if (!adapter || !device) return;

    if (IsDlgButtonChecked(hDlg, IDC_WINDOW)) {
        settings.isWindowed = true;
        settings.windowedAdapterInfo = adapter;
        settings.windowedDeviceInfo = device;

        // The windowed mode is always the desktop's.
        D3DDISPLAYMODE const & mode = settings.windowedDisplayMode;
        char text[50];
        ComboBoxClear(IDC_ADAPTERFORMAT_COMBO);
        ComboBoxAdd(IDC_ADAPTERFORMAT_COMBO, Data(static_cast<DWORD>(mode.Format)),
                    D3DUtil_D3DFormatToString(mode.Format));
        ComboBoxSelectIndex(IDC_ADAPTERFORMAT_COMBO, 0);
        EnableWindow(GetDlgItem(hDlg, IDC_ADAPTERFORMAT_COMBO), FALSE);

        std::snprintf(text, sizeof(text), "%d by %d", mode.Width, mode.Height);
        ComboBoxClear(IDC_RESOLUTION_COMBO);
        ComboBoxAdd(IDC_RESOLUTION_COMBO, ResolutionData(mode.Width, mode.Height), text);
        ComboBoxSelectIndex(IDC_RESOLUTION_COMBO, 0);
        EnableWindow(GetDlgItem(hDlg, IDC_RESOLUTION_COMBO), FALSE);

        if (mode.RefreshRate == 0) std::snprintf(text, sizeof(text), "Default Rate");
        else std::snprintf(text, sizeof(text), "%d Hz", mode.RefreshRate);
        ComboBoxClear(IDC_REFRESHRATE_COMBO);
        ComboBoxAdd(IDC_REFRESHRATE_COMBO, Data(mode.RefreshRate), text);
        ComboBoxSelectIndex(IDC_REFRESHRATE_COMBO, 0);
        EnableWindow(GetDlgItem(hDlg, IDC_REFRESHRATE_COMBO), FALSE);
    } else {
        settings.isWindowed = false;
        settings.fullscreenAdapterInfo = adapter;
        settings.fullscreenDeviceInfo = device;

        ComboBoxClear(IDC_ADAPTERFORMAT_COMBO);
        for (UINT i = 0; i < device->deviceCombos.getCount(); ++i) {
            D3DDeviceCombo const * combo = pointerAt<D3DDeviceCombo>(device->deviceCombos, i);
            if (combo->isWindowed) continue;
            char const * name = D3DUtil_D3DFormatToString(combo->adapterFormat);
            // Several fullscreen combos share an adapter format with different back-buffer
            // formats, so entries are deduplicated by their text.
            if (!ComboBoxContainsText(IDC_ADAPTERFORMAT_COMBO, name))
                ComboBoxAdd(IDC_ADAPTERFORMAT_COMBO, Data(static_cast<DWORD>(combo->adapterFormat)), name);
        }
        // The stored fullscreen format is reselected if this device offers it. Either way the
        // posted change runs AdapterFormatChanged to fill the resolutions.
        ComboBoxSelectOrFirst(IDC_ADAPTERFORMAT_COMBO, Data(static_cast<DWORD>(settings.fullscreenDisplayMode.Format)));
        EnableWindow(GetDlgItem(hDlg, IDC_ADAPTERFORMAT_COMBO), TRUE);
        EnableWindow(GetDlgItem(hDlg, IDC_RESOLUTION_COMBO), TRUE);
        EnableWindow(GetDlgItem(hDlg, IDC_REFRESHRATE_COMBO), TRUE);
    }
}

void CDeviceSettingsDialog::AdapterFormatChanged() {
    if (!settings.isWindowed) {
        auto * adapter = reinterpret_cast<D3DAdapterInfo *>(ComboBoxSelected(IDC_ADAPTER_COMBO));
        if (!adapter) return;
        // With nothing selected ComboBoxSelected returns 0, which is read here as a format.
        auto const format = static_cast<D3DFORMAT>(ComboBoxSelected(IDC_ADAPTERFORMAT_COMBO));
        settings.fullscreenDisplayMode.Format = format;

        ComboBoxClear(IDC_RESOLUTION_COMBO);
        // Modes of one size differ by refresh rate, so sizes are deduplicated by text and the
        // rates are left to ResolutionChanged.
        for (UINT i = 0; i < adapter->displayModes.getCount(); ++i) {
            D3DDISPLAYMODE const & mode = valueAt<D3DDISPLAYMODE>(adapter->displayModes, i);
            if (mode.Format != format) continue;
            char text[50];
            std::snprintf(text, sizeof(text), "%d by %d", mode.Width, mode.Height);
            if (!ComboBoxContainsText(IDC_RESOLUTION_COMBO, text))
                ComboBoxAdd(IDC_RESOLUTION_COMBO, ResolutionData(mode.Width, mode.Height), text);
        }
        D3DDISPLAYMODE const & chosen = settings.fullscreenDisplayMode;
        ComboBoxSelectOrFirst(IDC_RESOLUTION_COMBO, ResolutionData(chosen.Width, chosen.Height));
    }

    auto * device = reinterpret_cast<D3DDeviceInfo *>(ComboBoxSelected(IDC_DEVICE_COMBO));
    if (!device) return;
    // For windowed mode this is the desktop format, for fullscreen the format just stored above,
    // so only back-buffer formats of combos with that adapter format and the same windowed flag
    // are listed.
    D3DFORMAT const displayFormat = settings.DisplayMode().Format;
    ComboBoxClear(IDC_BACKBUFFERFORMAT_COMBO);
    for (UINT i = 0; i < device->deviceCombos.getCount(); ++i) {
        D3DDeviceCombo const * combo = pointerAt<D3DDeviceCombo>(device->deviceCombos, i);
        if (combo->isWindowed != settings.isWindowed || combo->adapterFormat != displayFormat) continue;
        char const * name = D3DUtil_D3DFormatToString(combo->backBufferFormat);
        if (!ComboBoxContainsText(IDC_BACKBUFFERFORMAT_COMBO, name))
            ComboBoxAdd(IDC_BACKBUFFERFORMAT_COMBO, Data(static_cast<DWORD>(combo->backBufferFormat)), name);
    }
    D3DDeviceCombo const * current = settings.PDeviceCombo();
    // With no combo yet, data 0 is looked for and, failing a match, the first entry is taken.
    ComboBoxSelectOrFirst(IDC_BACKBUFFERFORMAT_COMBO,
                          current ? Data(static_cast<DWORD>(current->backBufferFormat)) : Data(DWORD(0)));
}

void CDeviceSettingsDialog::ResolutionChanged() {
    if (settings.isWindowed) return;
    auto * adapter = reinterpret_cast<D3DAdapterInfo *>(ComboBoxSelected(IDC_ADAPTER_COMBO));
    if (!adapter) return;
    DWORD const resolution = static_cast<DWORD>(ComboBoxSelected(IDC_RESOLUTION_COMBO));
    D3DDISPLAYMODE & chosen = settings.fullscreenDisplayMode;
    chosen.Width = LOWORD(resolution);
    chosen.Height = HIWORD(resolution);

    ComboBoxClear(IDC_REFRESHRATE_COMBO);
    for (UINT i = 0; i < adapter->displayModes.getCount(); ++i) {
        D3DDISPLAYMODE const & mode = valueAt<D3DDISPLAYMODE>(adapter->displayModes, i);
        // Only rates of the exact format, width and height chosen are listed, each once.
        if (mode.Format != chosen.Format || mode.Width != chosen.Width || mode.Height != chosen.Height) continue;
        char text[50];
        if (mode.RefreshRate == 0) std::snprintf(text, sizeof(text), "Default Rate");
        else std::snprintf(text, sizeof(text), "%d Hz", mode.RefreshRate);
        if (!ComboBoxContainsText(IDC_REFRESHRATE_COMBO, text))
            ComboBoxAdd(IDC_REFRESHRATE_COMBO, Data(mode.RefreshRate), text);
    }
    ComboBoxSelectOrFirst(IDC_REFRESHRATE_COMBO, Data(chosen.RefreshRate));
}

void CDeviceSettingsDialog::RefreshRateChanged() {
    if (settings.isWindowed) return;
    // A stored rate of 0 is the one shown as "Default Rate".
    settings.fullscreenDisplayMode.RefreshRate = static_cast<UINT>(ComboBoxSelected(IDC_REFRESHRATE_COMBO));
}

void CDeviceSettingsDialog::BackBufferFormatChanged() {
    auto * device = reinterpret_cast<D3DDeviceInfo *>(ComboBoxSelected(IDC_DEVICE_COMBO));
    if (!device) return;
    auto const adapterFormat = static_cast<D3DFORMAT>(ComboBoxSelected(IDC_ADAPTERFORMAT_COMBO));
    auto const backBufferFormat = static_cast<D3DFORMAT>(ComboBoxSelected(IDC_BACKBUFFERFORMAT_COMBO));

    D3DDeviceCombo * combo = nullptr;
    // Takes the first combo matching windowed flag, adapter format and back-buffer format. With no
    // match the group keeps its old combo and the cascade stops here.
    for (UINT i = 0; i < device->deviceCombos.getCount() && !combo; ++i) {
        D3DDeviceCombo * candidate = pointerAt<D3DDeviceCombo>(device->deviceCombos, i);
        if (candidate->isWindowed == settings.isWindowed && candidate->adapterFormat == adapterFormat &&
            candidate->backBufferFormat == backBufferFormat)
            combo = candidate;
    }
    if (!combo) return;
    (settings.isWindowed ? settings.windowedDeviceCombo : settings.fullscreenDeviceCombo) = combo;

    ComboBoxClear(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO);
    if (enumeration->appUsesDepthBuffer) {
        for (UINT i = 0; i < combo->depthStencilFormats.getCount(); ++i) {
            D3DFORMAT const format = valueAt<D3DFORMAT>(combo->depthStencilFormats, i);
            ComboBoxAdd(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, Data(static_cast<DWORD>(format)),
                        D3DUtil_D3DFormatToString(format));
        }
        ComboBoxSelectOrFirst(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO,
                              Data(static_cast<DWORD>(settings.DepthStencilBufferFormat())));
    } else {
        EnableWindow(GetDlgItem(hDlg, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO), FALSE);
        ComboBoxAdd(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, 0, "(not used)");
        ComboBoxSelectIndex(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, 0);
    }

    ComboBoxClear(IDC_VERTEXPROCESSING_COMBO);
    for (UINT i = 0; i < combo->vertexProcessingTypes.getCount(); ++i) {
        VertexProcessingType const type = valueAt<VertexProcessingType>(combo->vertexProcessingTypes, i);
        ComboBoxAdd(IDC_VERTEXPROCESSING_COMBO, Data(static_cast<DWORD>(type)), VertexProcessingTypeName(type));
    }
    // Each reselection posts a change whose handler writes the value through the settings setter
    // for the group in force.
    ComboBoxSelectOrFirst(IDC_VERTEXPROCESSING_COMBO, Data(static_cast<DWORD>(settings.GetVertexProcessingType())));

    ComboBoxClear(IDC_PRESENTINTERVAL_COMBO);
    for (UINT i = 0; i < combo->presentIntervals.getCount(); ++i) {
        UINT const interval = valueAt<UINT>(combo->presentIntervals, i);
        ComboBoxAdd(IDC_PRESENTINTERVAL_COMBO, Data(interval), PresentIntervalName(interval));
    }
    ComboBoxSelectOrFirst(IDC_PRESENTINTERVAL_COMBO, Data(settings.PresentInterval()));
}

void CDeviceSettingsDialog::DepthStencilBufferFormatChanged() {
    auto const format = static_cast<D3DFORMAT>(ComboBoxSelected(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO));
    if (enumeration->appUsesDepthBuffer) settings.SetDepthStencilBufferFormat(format);

    D3DDeviceCombo const * combo = settings.PDeviceCombo();
    if (!combo) return;
    ComboBoxClear(IDC_MULTISAMPLE_COMBO);
    for (UINT i = 0; i < combo->multiSampleTypes.getCount(); ++i) {
        D3DMULTISAMPLE_TYPE const type = valueAt<D3DMULTISAMPLE_TYPE>(combo->multiSampleTypes, i);
        bool conflicts = false;
        // A multisample type is left out if the combo lists it as conflicting with the chosen
        // depth/stencil format. For example, a conflict pairing D24S8 with 4 samples hides 4
        // samples while D24S8 is chosen.
        for (UINT c = 0; c < combo->conflicts.getCount() && !conflicts; ++c) {
            auto const & conflict = valueAt<DepthStencilMultisampleConflict>(combo->conflicts, c);
            conflicts = conflict.dsFormat == format && conflict.msType == type;
        }
        if (!conflicts)
            ComboBoxAdd(IDC_MULTISAMPLE_COMBO, Data(static_cast<DWORD>(type)), MultisampleTypeName(type));
    }
    ComboBoxSelectOrFirst(IDC_MULTISAMPLE_COMBO, Data(static_cast<DWORD>(settings.MultisampleType())));
}

void CDeviceSettingsDialog::MultisampleTypeChanged() {
    auto const type = static_cast<D3DMULTISAMPLE_TYPE>(ComboBoxSelected(IDC_MULTISAMPLE_COMBO));
    settings.SetMultisampleType(type);

    D3DDeviceCombo const * combo = settings.PDeviceCombo();
    if (!combo) return;
    // multiSampleQualities runs parallel to multiSampleTypes by index and holds a level count.
    // Three levels give the entries "0", "1" and "2", and a type not found gives 0 levels and an
    // empty list.
    DWORD levels = 0;
    for (UINT i = 0; i < combo->multiSampleTypes.getCount(); ++i)
        if (valueAt<D3DMULTISAMPLE_TYPE>(combo->multiSampleTypes, i) == type &&
            i < combo->multiSampleQualities.getCount()) {
            levels = valueAt<DWORD>(combo->multiSampleQualities, i);
            break;
        }
    ComboBoxClear(IDC_MULTISAMPLE_QUALITY_COMBO);
    for (DWORD quality = 0; quality < levels; ++quality) {
        char text[50];
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(quality));
        ComboBoxAdd(IDC_MULTISAMPLE_QUALITY_COMBO, Data(quality), text);
    }
    // On an empty list nothing is selected and no change is posted, so the stored quality keeps
    // its previous value.
    ComboBoxSelectOrFirst(IDC_MULTISAMPLE_QUALITY_COMBO, Data(settings.MultisampleQuality()));
}

void CDeviceSettingsDialog::MultisampleQualityChanged() {
    settings.SetMultisampleQuality(static_cast<DWORD>(ComboBoxSelected(IDC_MULTISAMPLE_QUALITY_COMBO)));
}

void CDeviceSettingsDialog::VertexProcessingChanged() {
    settings.SetVertexProcessingType(static_cast<VertexProcessingType>(ComboBoxSelected(IDC_VERTEXPROCESSING_COMBO)));
}

void CDeviceSettingsDialog::PresentIntervalChanged() {
    settings.SetPresentInterval(static_cast<UINT>(ComboBoxSelected(IDC_PRESENTINTERVAL_COMBO)));
}

// ---------------------------------------------------------------- combo boxes

void CDeviceSettingsDialog::ComboBoxAdd(int id, LPARAM data, char const * text) {
    HWND combo = GetDlgItem(hDlg, id);
    LRESULT const index = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The data goes to the index CB_ADDSTRING returned, so it stays with its text even where the
    // combo places the string elsewhere.
    SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
}

void CDeviceSettingsDialog::ComboBoxSelectIndex(int id, int index) {
    HWND combo = GetDlgItem(hDlg, id);
    // CB_SETCURSEL raises no CBN_SELCHANGE, so the change is posted by hand. Posting rather than
    // sending lets the current handler finish filling its combos before the next one runs.
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

bool CDeviceSettingsDialog::ComboBoxSelect(int id, LPARAM data) {
    HWND combo = GetDlgItem(hDlg, id);
    int const count = ComboBoxCount(id);
    for (int i = 0; i < count; ++i) {
        // The first entry whose data equals the value is selected. When none matches, the
        // selection is left as it was and false is returned.
        if (SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) {
            ComboBoxSelectIndex(id, i);
            return true;
        }
    }
    return false;
}

void CDeviceSettingsDialog::ComboBoxSelectOrFirst(int id, LPARAM data) {
    // An empty combo gets no selection and no posted change, so the cascade ends at that combo.
    if (!ComboBoxSelect(id, data) && ComboBoxCount(id) > 0) ComboBoxSelectIndex(id, 0);
}

LPARAM CDeviceSettingsDialog::ComboBoxSelected(int id) const {
    HWND combo = GetDlgItem(hDlg, id);
    LRESULT const index = SendMessage(combo, CB_GETCURSEL, 0, 0);
    // CB_ERR comes back as 0, which handlers treat as a null record or a zero value.
    if (index < 0) return 0;
    return SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

bool CDeviceSettingsDialog::ComboBoxSomethingSelected(int id) const {
    return SendMessage(GetDlgItem(hDlg, id), CB_GETCURSEL, 0, 0) >= 0;
}

int CDeviceSettingsDialog::ComboBoxCount(int id) const {
    return static_cast<int>(SendMessage(GetDlgItem(hDlg, id), CB_GETCOUNT, 0, 0));
}

// CB_RESETCONTENT also drops the selection, so ComboBoxSelected returns 0 until the combo is
// refilled and reselected.
void CDeviceSettingsDialog::ComboBoxClear(int id) { SendMessage(GetDlgItem(hDlg, id), CB_RESETCONTENT, 0, 0); }

bool CDeviceSettingsDialog::ComboBoxContainsText(int id, char const * text) const {
    HWND combo = GetDlgItem(hDlg, id);
    int const count = ComboBoxCount(id);
    for (int i = 0; i < count; ++i) {
        // Entries too long for the buffer never match.
        if (SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) > 199) continue;
        // 200 bytes hold the longest accepted entry, 199 characters, plus its terminator.
        char entry[200];
        SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
        if (std::strcmp(entry, text) == 0) return true;
    }
    return false;
}
