// The framework's choice of its initial device settings from the
// enumeration, and the present parameters built from the settings.
#include "engine/app/D3DApplication.h"

namespace {

D3DAdapterInfo * adapterAt(CD3DEnumerator const & enumeration, UINT index) {
    return pointerAt<D3DAdapterInfo>(*enumeration.adapterInfos, index);
}

// A device combination with the adapter and device it belongs to and the
// adapter's desktop mode.
struct Candidate {
    D3DAdapterInfo * adapter = nullptr;
    D3DDeviceInfo * device = nullptr;
    D3DDeviceCombo * combo = nullptr;
    D3DDISPLAYMODE desktop{};
};

// Offers every combination of the allowed device kinds, in enumeration order,
// on adapters whose desktop mode is known; stops once pick returns true.
template <typename Pick>
void offerCombos(IDirect3D9 * d3d, CD3DEnumerator const & enumeration, bool requireHAL, bool requireREF,
                 Pick pick) {
    // An adapter whose current display mode cannot be read is skipped, because both pickers
    // compare combinations against that desktop mode. If requireHAL and requireREF are both true,
    // no device passes.
    for (UINT a = 0; a < enumeration.adapterInfos->count; ++a) {
        Candidate c;
        c.adapter = adapterAt(enumeration, a);
        if (FAILED(d3d->GetAdapterDisplayMode(c.adapter->adapterOrdinal, &c.desktop))) continue;
        for (UINT d = 0; d < c.adapter->deviceInfos.count; ++d) {
            c.device = pointerAt<D3DDeviceInfo>(c.adapter->deviceInfos, d);
            if (requireHAL && c.device->devType != D3DDEVTYPE_HAL) continue;
            if (requireREF && c.device->devType != D3DDEVTYPE_REF) continue;
            for (UINT i = 0; i < c.device->deviceCombos.count; ++i) {
                c.combo = pointerAt<D3DDeviceCombo>(c.device->deviceCombos, i);
                // A true from pick ends the whole search, across all adapters, not just this
                // device.
                if (pick(c)) return;
            }
        }
    }
}

}  // namespace

// Accepts only windowed combinations whose adapter format equals their adapter's desktop format. A
// HAL combination whose back buffer format equals its adapter format ends the search. Otherwise,
// the first HAL combination displaces a non-HAL best.
bool CD3DApplication::FindBestWindowedMode(bool requireHAL, bool requireREF) {
    if (!enumeration.adapterInfos) return false;
    Candidate best;
    // Each adapter renders windows in the format of its own desktop.
    offerCombos(d3d, enumeration, requireHAL, requireREF, [&best](Candidate const & c) {
        if (!c.combo->isWindowed || c.combo->adapterFormat != c.desktop.Format) return false;
        bool const hal = c.combo->devType == D3DDEVTYPE_HAL;
        bool const sameFormats = c.combo->backBufferFormat == c.combo->adapterFormat;
        // Example: a REF combination becomes best first. Then a HAL one with an A8R8G8B8 back
        // buffer on an X8R8G8B8 desktop replaces it, as HAL beats non-HAL. A later HAL one with an
        // X8R8G8B8 back buffer replaces that one and stops the search.
        if (!best.combo || (best.combo->devType != D3DDEVTYPE_HAL && hal) || (hal && sameFormats)) {
            best = c;
            if (hal && sameFormats) return true;
        }
        return false;
    });
    // When nothing qualifies, settings are left untouched.
    if (!best.combo) return false;

    settings.isWindowed = true;
    settings.windowedAdapterInfo = best.adapter;
    settings.windowedDeviceInfo = best.device;
    settings.windowedDeviceCombo = best.combo;
    settings.windowedDisplayMode = best.desktop;
    // The windowed size comes from windowClient, so it must hold the window's client area before
    // this runs.
    settings.windowedWidth = windowClient.right - windowClient.left;
    settings.windowedHeight = windowClient.bottom - windowClient.top;
    if (enumeration.appUsesDepthBuffer)
        settings.windowedDepthStencilFormat = valueAt<D3DFORMAT>(best.combo->depthStencilFormats, 0);
    settings.windowedMultisampleType = valueAt<D3DMULTISAMPLE_TYPE>(best.combo->multiSampleTypes, 0);
    settings.windowedMultisampleQuality = 0;
    settings.windowedVertexProcessingType = valueAt<VertexProcessingType>(best.combo->vertexProcessingTypes, 0);
    settings.windowedPresentInterval = valueAt<UINT>(best.combo->presentIntervals, 0);
    return true;
}

// Accepts any non-windowed combination. A HAL device displaces a non-HAL best. A HAL combination
// in its desktop format displaces a best whose adapter format differs from that desktop format. A
// HAL combination matching its desktop format with an equal back buffer format ends the search.
bool CD3DApplication::FindBestFullscreenMode(bool requireHAL, bool requireREF) {
    if (!enumeration.adapterInfos) return false;
    Candidate best;
    offerCombos(d3d, enumeration, requireHAL, requireREF, [&best](Candidate const & c) {
        if (c.combo->isWindowed) return false;
        bool const hal = c.combo->devType == D3DDEVTYPE_HAL;
        bool const desktopMatch = c.combo->adapterFormat == c.desktop.Format;
        bool const bufferMatch = c.combo->backBufferFormat == c.combo->adapterFormat;
        if (!best.combo || (best.combo->devType != D3DDEVTYPE_HAL && c.device->devType == D3DDEVTYPE_HAL) ||
            (hal && best.combo->adapterFormat != c.desktop.Format && desktopMatch) ||
            (hal && desktopMatch && bufferMatch)) {
            best = c;
            if (hal && desktopMatch && bufferMatch) return true;
        }
        return false;
    });
    if (!best.combo) return false;

    D3DDISPLAYMODE chosen{};
    D3DDISPLAYMODE const * modes = static_cast<D3DDISPLAYMODE const *>(best.adapter->displayModes.storage());
    // The game's hook may pick a mode from the adapter's list. If it returns false, the framework
    // picks one itself.
    if (!SelectDisplayMode(chosen, modes, best.adapter->displayModes.count)) {
        // Clears whatever the hook may have written before declining.
        chosen = D3DDISPLAYMODE{};
        // Only modes in the combination's adapter format count. An exact match of the desktop's
        // size and refresh rate wins at once. Otherwise the desktop size at the highest refresh
        // rate is preferred, then the desktop's width, then the first mode seen. Example: desktop
        // 1920x1080 at 60 Hz with modes 1280x720@60, 1920x1200@60, 1920x1080@75, 1920x1080@60 in
        // order. The choice goes 1280x720, then 1920x1200, then 1920x1080@75, and finally
        // 1920x1080@60, which stops the loop.
        for (UINT m = 0; m < best.adapter->displayModes.count; ++m) {
            D3DDISPLAYMODE const & mode = modes[m];
            if (mode.Format != best.combo->adapterFormat) continue;
            bool const sameSize = mode.Width == best.desktop.Width && mode.Height == best.desktop.Height;
            bool const chosenSameSize = chosen.Width == best.desktop.Width && chosen.Height == best.desktop.Height;
            if (sameSize && mode.RefreshRate == best.desktop.RefreshRate) {
                chosen = mode;
                break;
            } else if (sameSize && mode.RefreshRate > chosen.RefreshRate) {
                chosen = mode;
            } else if (mode.Width == best.desktop.Width && !chosenSameSize) {
                // A mode of the desktop's width only never displaces one of its whole size.
                chosen = mode;
            } else if (chosen.Width == 0) {
                chosen = mode;
            }
        }
    }

    settings.isWindowed = false;
    settings.fullscreenAdapterInfo = best.adapter;
    settings.fullscreenDeviceInfo = best.device;
    settings.fullscreenDeviceCombo = best.combo;
    settings.fullscreenDisplayMode = chosen;
    if (enumeration.appUsesDepthBuffer)
        settings.fullscreenDepthStencilFormat = valueAt<D3DFORMAT>(best.combo->depthStencilFormats, 0);
    settings.fullscreenMultisampleType = valueAt<D3DMULTISAMPLE_TYPE>(best.combo->multiSampleTypes, 0);
    settings.fullscreenMultisampleQuality = 0;
    settings.fullscreenVertexProcessingType = valueAt<VertexProcessingType>(best.combo->vertexProcessingTypes, 0);
    // Unlike the windowed search, the presentation interval is fixed here rather than taken from
    // the combination's list.
    settings.fullscreenPresentInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return true;
}

// Both searches run, fullscreen first. The windowed search, when it succeeds, leaves isWindowed
// true, so windowed is the default. The lines below switch to fullscreen when the windowed member
// asks for it or when only fullscreen was found.
HRESULT CD3DApplication::ChooseInitialD3DSettings() {
    bool const foundFullscreen = FindBestFullscreenMode(false, false);
    bool const foundWindowed = FindBestWindowedMode(false, false);
    startFullscreen = !windowed;
    if (startFullscreen && foundFullscreen) settings.isWindowed = false;
    if (!foundWindowed && foundFullscreen) settings.isWindowed = false;
    // Fails only when neither a windowed nor a fullscreen combination exists.
    if (!foundFullscreen && !foundWindowed) return static_cast<HRESULT>(D3DAPPERR_NOCOMPATIBLEDEVICES);
    return S_OK;
}

// Windowed comes from settings.isWindowed, but the back buffer size and refresh rate follow the
// windowed member, so the two must agree when this is called.
void CD3DApplication::BuildPresentParamsFromSettings() {
    presentParams.Windowed = settings.isWindowed;
    presentParams.BackBufferCount = 1;
    presentParams.MultiSampleType = settings.MultisampleType();
    presentParams.MultiSampleQuality = settings.MultisampleQuality();
    presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParams.EnableAutoDepthStencil = enumeration.appUsesDepthBuffer;
    presentParams.hDeviceWindow = hWnd;
    if (enumeration.appUsesDepthBuffer) {
        // With this flag the depth-stencil contents are discarded after each present, which needs
        // the automatic depth-stencil enabled above.
        presentParams.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
        presentParams.AutoDepthStencilFormat = settings.DepthStencilBufferFormat();
    } else {
        presentParams.Flags = 0;
    }
    if (windowed) {
        presentParams.BackBufferWidth = static_cast<UINT>(windowClient.right - windowClient.left);
        presentParams.BackBufferHeight = static_cast<UINT>(windowClient.bottom - windowClient.top);
        // Direct3D 9 requires a refresh rate of zero for a windowed swap chain. The back buffer
        // matches the client area.
        presentParams.FullScreen_RefreshRateInHz = 0;
    } else {
        presentParams.BackBufferWidth = settings.DisplayMode().Width;
        presentParams.BackBufferHeight = settings.DisplayMode().Height;
        // The refresh rate is read from the fullscreen display mode directly, while the size goes
        // through DisplayMode().
        presentParams.FullScreen_RefreshRateInHz = settings.fullscreenDisplayMode.RefreshRate;
    }
    presentParams.BackBufferFormat = settings.BackBufferFormat();
    presentParams.PresentationInterval = settings.PresentInterval();
}
