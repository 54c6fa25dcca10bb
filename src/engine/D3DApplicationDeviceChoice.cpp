// The framework's choice of its initial device settings from the
// enumeration, and the present parameters built from the settings.
#include "engine/D3DApplication.h"

namespace {

D3DAdapterInfo * adapterAt(CD3DEnumerator const & enumeration, UINT index) {
    return pointerAt<D3DAdapterInfo>(*enumeration.adapterInfos, index);
}

}  // namespace

// Scans every adapter, device and combo, keeping only windowed combos whose adapter format equals
// that adapter's current desktop format. The first such combo is taken. A HAL combo replaces a
// non-HAL best, and a HAL combo whose back-buffer format equals its adapter format replaces
// anything and ends the scan. It returns false with no adapter list or no match; on success it
// fills the windowed settings and sets isWindowed to true.
bool CD3DApplication::FindBestWindowedMode(bool requireHAL, bool requireREF) {
    if (!enumeration.adapterInfos) return false;
    D3DAdapterInfo * bestAdapter = nullptr;
    D3DDeviceInfo * bestDevice = nullptr;
    D3DDeviceCombo * bestCombo = nullptr;
    D3DDISPLAYMODE bestDesktop{};

    for (UINT a = 0; a < enumeration.adapterInfos->count; ++a) {
        D3DAdapterInfo * adapter = adapterAt(enumeration, a);
        // Each adapter renders windows in the format of its own desktop.
        D3DDISPLAYMODE desktop;
        // An adapter whose desktop mode cannot be read is skipped with all its devices.
        if (FAILED(d3d->GetAdapterDisplayMode(adapter->adapterOrdinal, &desktop))) continue;
        for (UINT d = 0; d < adapter->deviceInfos.count; ++d) {
            D3DDeviceInfo * deviceInfo = pointerAt<D3DDeviceInfo>(adapter->deviceInfos, d);
            // Passing both requireHAL and requireREF excludes every device, since a device type
            // cannot equal both.
            if (requireHAL && deviceInfo->devType != D3DDEVTYPE_HAL) continue;
            if (requireREF && deviceInfo->devType != D3DDEVTYPE_REF) continue;
            for (UINT c = 0; c < deviceInfo->deviceCombos.count; ++c) {
                D3DDeviceCombo * combo = pointerAt<D3DDeviceCombo>(deviceInfo->deviceCombos, c);
                if (!combo->isWindowed || combo->adapterFormat != desktop.Format) continue;
                bool const hal = combo->devType == D3DDEVTYPE_HAL;
                bool const sameFormats = combo->backBufferFormat == combo->adapterFormat;
                // Example: a REF combo met first is kept until a HAL combo appears. That HAL combo
                // then stays unless a later HAL combo has equal back-buffer and adapter formats,
                // which wins at once.
                if (!bestCombo || (bestCombo->devType != D3DDEVTYPE_HAL && hal) || (hal && sameFormats)) {
                    bestAdapter = adapter;
                    bestDevice = deviceInfo;
                    bestCombo = combo;
                    bestDesktop = desktop;
                    // The goto leaves all three loops in one step, because nothing can rank above
                    // this combo.
                    if (hal && sameFormats) goto found;
                }
            }
        }
    }
found:
    if (!bestCombo) return false;

    settings.isWindowed = true;
    settings.windowedAdapterInfo = bestAdapter;
    settings.windowedDeviceInfo = bestDevice;
    settings.windowedDeviceCombo = bestCombo;
    settings.windowedDisplayMode = bestDesktop;
    // The windowed size is the current client rectangle, so windowClient must hold the window's
    // area before this call.
    settings.windowedWidth = windowClient.right - windowClient.left;
    settings.windowedHeight = windowClient.bottom - windowClient.top;
    // Without a depth buffer the stored depth format is left as it was.
    if (enumeration.appUsesDepthBuffer)
        settings.windowedDepthStencilFormat = valueAt<D3DFORMAT>(bestCombo->depthStencilFormats, 0);
    // Each list contributes its first entry, and multisample quality is fixed at 0.
    settings.windowedMultisampleType = valueAt<D3DMULTISAMPLE_TYPE>(bestCombo->multiSampleTypes, 0);
    settings.windowedMultisampleQuality = 0;
    settings.windowedVertexProcessingType = valueAt<VertexProcessingType>(bestCombo->vertexProcessingTypes, 0);
    settings.windowedPresentInterval = valueAt<UINT>(bestCombo->presentIntervals, 0);
    return true;
}

// Considers only non-windowed combos. A HAL device replaces a non-HAL best, and a HAL combo
// matching the desktop format replaces a best that does not. A HAL combo matching both the desktop
// format and its own back-buffer format ends the scan. The display mode then comes from
// SelectDisplayMode, or from the fallback scan below when that returns false.
bool CD3DApplication::FindBestFullscreenMode(bool requireHAL, bool requireREF) {
    if (!enumeration.adapterInfos) return false;
    D3DAdapterInfo * bestAdapter = nullptr;
    D3DDeviceInfo * bestDevice = nullptr;
    D3DDeviceCombo * bestCombo = nullptr;
    D3DDISPLAYMODE bestDesktop{};

    for (UINT a = 0; a < enumeration.adapterInfos->count; ++a) {
        D3DAdapterInfo * adapter = adapterAt(enumeration, a);
        D3DDISPLAYMODE desktop;
        if (FAILED(d3d->GetAdapterDisplayMode(adapter->adapterOrdinal, &desktop))) continue;
        for (UINT d = 0; d < adapter->deviceInfos.count; ++d) {
            D3DDeviceInfo * deviceInfo = pointerAt<D3DDeviceInfo>(adapter->deviceInfos, d);
            if (requireHAL && deviceInfo->devType != D3DDEVTYPE_HAL) continue;
            if (requireREF && deviceInfo->devType != D3DDEVTYPE_REF) continue;
            for (UINT c = 0; c < deviceInfo->deviceCombos.count; ++c) {
                D3DDeviceCombo * combo = pointerAt<D3DDeviceCombo>(deviceInfo->deviceCombos, c);
                if (combo->isWindowed) continue;
                bool const hal = combo->devType == D3DDEVTYPE_HAL;
                bool const desktopMatch = combo->adapterFormat == desktop.Format;
                bool const bufferMatch = combo->backBufferFormat == combo->adapterFormat;
                if (!bestCombo || (bestCombo->devType != D3DDEVTYPE_HAL && deviceInfo->devType == D3DDEVTYPE_HAL) ||
                    (hal && bestCombo->adapterFormat != desktop.Format && desktopMatch) ||
                    (hal && desktopMatch && bufferMatch)) {
                    bestAdapter = adapter;
                    bestDevice = deviceInfo;
                    bestCombo = combo;
                    bestDesktop = desktop;
                    if (hal && desktopMatch && bufferMatch) goto found;
                }
            }
        }
    }
found:
    if (!bestCombo) return false;

    // Example of the fallback with a 1280x1024 at 60 Hz desktop and modes 800x600@60, 1280x960@60
    // and 1280x1024@75 in the combo's format. 800x600 is taken first because nothing is chosen
    // yet. 1280x960 then replaces it by sharing the desktop width. 1280x1024@75 replaces that as
    // desktop size with a higher rate, and an exact 1280x1024@60 would stop the scan.
    D3DDISPLAYMODE chosen{};
    D3DDISPLAYMODE const * modes = static_cast<D3DDISPLAYMODE const *>(bestAdapter->displayModes.items);
    if (!SelectDisplayMode(chosen, modes, bestAdapter->displayModes.count)) {
        // An all-zero start lets chosen.Width == 0 mean nothing picked yet. If no mode has the
        // combo's format, the result stays all zero.
        chosen = D3DDISPLAYMODE{};
        for (UINT m = 0; m < bestAdapter->displayModes.count; ++m) {
            D3DDISPLAYMODE const & mode = modes[m];
            if (mode.Format != bestCombo->adapterFormat) continue;
            bool const sameSize = mode.Width == bestDesktop.Width && mode.Height == bestDesktop.Height;
            bool const chosenSameSize = chosen.Width == bestDesktop.Width && chosen.Height == bestDesktop.Height;
            if (sameSize && mode.RefreshRate == bestDesktop.RefreshRate) {
                chosen = mode;
                break;
            } else if (sameSize && mode.RefreshRate > chosen.RefreshRate) {
                chosen = mode;
            } else if (mode.Width == bestDesktop.Width && !chosenSameSize) {
                // A mode of the desktop's width only never displaces one of its whole size.
                chosen = mode;
            } else if (chosen.Width == 0) {
                chosen = mode;
            }
        }
    }

    settings.isWindowed = false;
    settings.fullscreenAdapterInfo = bestAdapter;
    settings.fullscreenDeviceInfo = bestDevice;
    settings.fullscreenDeviceCombo = bestCombo;
    settings.fullscreenDisplayMode = chosen;
    if (enumeration.appUsesDepthBuffer)
        settings.fullscreenDepthStencilFormat = valueAt<D3DFORMAT>(bestCombo->depthStencilFormats, 0);
    settings.fullscreenMultisampleType = valueAt<D3DMULTISAMPLE_TYPE>(bestCombo->multiSampleTypes, 0);
    settings.fullscreenMultisampleQuality = 0;
    settings.fullscreenVertexProcessingType = valueAt<VertexProcessingType>(bestCombo->vertexProcessingTypes, 0);
    // Unlike the windowed search, the fullscreen present interval is the default, not the combo's
    // first entry.
    settings.fullscreenPresentInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return true;
}

// Both searches set settings.isWindowed on success, so the windowed search, run second, leaves it
// true whenever it finds a combo. The next two lines switch to fullscreen when the application
// starts fullscreen and a fullscreen combo exists, or when only fullscreen was found. Only when
// neither search succeeds does it return D3DAPPERR_NOCOMPATIBLEDEVICES.
HRESULT CD3DApplication::ChooseInitialD3DSettings() {
    bool const foundFullscreen = FindBestFullscreenMode(false, false);
    bool const foundWindowed = FindBestWindowedMode(false, false);
    startFullscreen = !windowed;
    if (startFullscreen && foundFullscreen) settings.isWindowed = false;
    if (!foundWindowed && foundFullscreen) settings.isWindowed = false;
    if (!foundFullscreen && !foundWindowed) return static_cast<HRESULT>(D3DAPPERR_NOCOMPATIBLEDEVICES);
    return S_OK;
}

// Windowed comes from settings.isWindowed, but the size branch below reads the application's
// windowed flag.
void CD3DApplication::BuildPresentParamsFromSettings() {
    presentParams.Windowed = settings.isWindowed;
    presentParams.BackBufferCount = 1;
    presentParams.MultiSampleType = settings.MultisampleType();
    presentParams.MultiSampleQuality = settings.MultisampleQuality();
    presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParams.EnableAutoDepthStencil = enumeration.appUsesDepthBuffer;
    presentParams.hDeviceWindow = hWnd;
    if (enumeration.appUsesDepthBuffer) {
        presentParams.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
        presentParams.AutoDepthStencilFormat = settings.DepthStencilBufferFormat();
    } else {
        presentParams.Flags = 0;
    }
    if (windowed) {
        presentParams.BackBufferWidth = static_cast<UINT>(windowClient.right - windowClient.left);
        presentParams.BackBufferHeight = static_cast<UINT>(windowClient.bottom - windowClient.top);
        // A windowed swap chain takes a refresh rate of 0 under Direct3D 9.
        presentParams.FullScreen_RefreshRateInHz = 0;
    } else {
        presentParams.BackBufferWidth = settings.DisplayMode().Width;
        presentParams.BackBufferHeight = settings.DisplayMode().Height;
        // The refresh rate is read straight from the fullscreen display mode, not through the
        // settings accessors.
        presentParams.FullScreen_RefreshRateInHz = settings.fullscreenDisplayMode.RefreshRate;
    }
    presentParams.BackBufferFormat = settings.BackBufferFormat();
    presentParams.PresentationInterval = settings.PresentInterval();
}
