/*
 * Answers the IDirect3D9 queries from adapter descriptions rather than a driver: formats, modes,
 * multisample types and device caps are looked up in each adapter's description. The constructor
 * passes the descriptions through systemAdapters and keeps three vectors parallel to adapters_,
 * indexed by ordinal: the current display mode, the modes listed at creation, and which device
 * holds the mode. Mode queries and completePresentParameters call followDisplay first, so the
 * built-in adapter reflects the display as it is now. CreateDevice checks behaviour flags,
 * completes a copy of the presentation parameters and builds a Device, writing the completed
 * parameters back only once the device has started. takeDisplayMode records a holder for an
 * adapter's mode, and only that same holder's giveBackDisplayMode restores the desktop mode.
 */
#include "d3d9/direct3d.h"
#include "com/ref_counted.h"
#include "d3d9/device.h"
#include "d3d9/formats.h"
#include "d3d9/hooks.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform {
namespace d3d9 {

namespace {

// Linear search; the format lists are short and unsorted, so no ordering is assumed.
template <class T>
bool contains(std::vector<T> const & list, T value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Truncates to size - 1 characters and always writes the terminator, so size must be nonzero;
// callers pass the sizeof of fixed char arrays. For example, a 600-character name into a 512-byte
// field copies 511 bytes and puts the terminator at index 511.
void copyText(char * to, size_t size, std::string const & from) {
    size_t n = std::min(size - 1, from.size());
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

}  // namespace

// adapters_ is built from described_ after the move, which works only because described_ is
// declared before adapters_ and members initialise in declaration order. Every adapter starts with
// the desktop mode as its current mode and no holder.
Direct3D::Direct3D(std::vector<testing::d3d9::AdapterDescription> described)
    : described_(std::move(described)), adapters_(systemAdapters(described_)) {
    for (auto const & adapter : adapters_) {
        currentModes_.push_back(adapter.desktopMode);
        offered_.push_back(adapter.modes);
    }
    modeHolders_.assign(adapters_.size(), nullptr);
}

HRESULT Direct3D::QueryInterface(REFIID riid, void ** object) {
    return com::queryInterface<IDirect3D9, IID_IDirect3D9>(this, riid, object);
}

// The count starts at 1 for the creator; the destructor is private, so Release is the only way the
// object is freed.
ULONG Direct3D::AddRef() { return ++refs_; }

ULONG Direct3D::Release() {
    ULONG remaining = --refs_;
    if (remaining == 0) delete this;
    return remaining;
}

UINT Direct3D::GetAdapterCount() { return static_cast<UINT>(adapters_.size()); }

// The flags argument is ignored. The structure is zeroed first so the bytes after each copied
// string's terminator are zero.
HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9 * identifier) {
    if (adapter >= adapters_.size() || !identifier) return D3DERR_INVALIDCALL;
    auto const & a = adapters_[adapter];
    *identifier = D3DADAPTER_IDENTIFIER9{};
    copyText(identifier->Driver, sizeof(identifier->Driver), a.driver);
    copyText(identifier->Description, sizeof(identifier->Description), a.description);
    copyText(identifier->DeviceName, sizeof(identifier->DeviceName), a.deviceName);
    identifier->DriverVersion = a.driverVersion;
    identifier->VendorId = a.vendorId;
    identifier->DeviceId = a.deviceId;
    identifier->SubSysId = a.subSysId;
    identifier->Revision = a.revision;
    identifier->DeviceIdentifier = a.deviceIdentifier;
    identifier->WHQLLevel = a.whqlLevel;
    return D3D_OK;
}

// Returns 0 rather than an error for an unknown adapter, since the result is a count. Only modes
// whose format matches exactly are counted.
UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    if (adapter >= adapters_.size()) return 0;
    followDisplay();
    UINT count = 0;
    for (auto const & mode : adapters_[adapter].modes)
        if (mode.Format == format) ++count;
    return count;
}

// The index counts only modes of the requested format. Running off the end gives NOTAVAILABLE when
// no mode has the format and INVALIDCALL otherwise: with three matching modes, index 3 leaves n at
// 3 and returns INVALIDCALL.
HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE * displayMode) {
    if (adapter >= adapters_.size() || !displayMode) return D3DERR_INVALIDCALL;
    followDisplay();
    UINT n = 0;
    for (auto const & mode : adapters_[adapter].modes) {
        if (mode.Format != format) continue;
        if (n++ == index) {
            *displayMode = mode;
            return D3D_OK;
        }
    }
    return n == 0 ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
}

// This is the desktop mode unless a device has taken the adapter's mode through takeDisplayMode.
HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE * mode) {
    if (adapter >= adapters_.size() || !mode) return D3DERR_INVALIDCALL;
    followDisplay();
    *mode = currentModes_[adapter];
    return D3D_OK;
}

// The adapter must already be checked. The desktop mode's format counts even when no listed mode
// has it.
bool Direct3D::hasDisplayFormat(UINT adapter, D3DFORMAT format) const {
    for (auto const & mode : adapters_[adapter].modes)
        if (mode.Format == format) return true;
    return adapters_[adapter].desktopMode.Format == format;
}

// The adapter must already be checked by the caller.
bool Direct3D::hasDevice(UINT adapter, D3DDEVTYPE type) const {
    for (auto const & device : adapters_[adapter].devices)
        if (device.type == type) return true;
    return false;
}

// Checks run from device type through windowed support and display format to the back-buffer
// format, so the first failing condition decides the result.
HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) {
    if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
    if (!hasDevice(adapter, deviceType)) return D3DERR_NOTAVAILABLE;
    auto const & a = adapters_[adapter];
    if (windowed && !a.windowedRendering) return D3DERR_NOTAVAILABLE;
    if (!hasDisplayFormat(adapter, adapterFormat)) return D3DERR_NOTAVAILABLE;
    // Windowed, an unknown back-buffer format stands for the display format.
    if (backBufferFormat == D3DFMT_UNKNOWN) {
        if (!windowed) return D3DERR_INVALIDCALL;
        backBufferFormat = adapterFormat;
    }
    // A listed back-buffer format is still refused unless displayFormatOf maps it onto the adapter
    // format being checked.
    if (!contains(a.backBufferFormats, backBufferFormat)) return D3DERR_NOTAVAILABLE;
    if (displayFormatOf(backBufferFormat) != adapterFormat) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

// Buffers are answered before usage is looked at: vertex buffers accept only D3DFMT_VERTEXDATA and
// index buffers only the 16- and 32-bit index formats.
HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
    if (!hasDevice(adapter, deviceType) || !hasDisplayFormat(adapter, adapterFormat)) return D3DERR_NOTAVAILABLE;
    auto const & a = adapters_[adapter];
    if (resourceType == D3DRTYPE_VERTEXBUFFER)
        return checkFormat == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_INDEXBUFFER)
        return checkFormat == D3DFMT_INDEX16 || checkFormat == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    // Depth-stencil usage takes precedence over render-target usage; a plain resource may use
    // either a texture format or a render-target format.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        if (!contains(a.depthStencilFormats, checkFormat)) return D3DERR_NOTAVAILABLE;
    } else if (usage & D3DUSAGE_RENDERTARGET) {
        if (!contains(a.renderTargetFormats, checkFormat) && !contains(a.backBufferFormats, checkFormat))
            return D3DERR_NOTAVAILABLE;
    } else if (!contains(a.textureFormats, checkFormat) && !contains(a.renderTargetFormats, checkFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    // D3DOK_NOAUTOGEN is a success code, so callers that only test FAILED still accept the format.
    if ((usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) && !contains(a.blendableFormats, checkFormat))
        return D3DERR_NOTAVAILABLE;
    // Mip levels are generated only for uncompressed colour formats.
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) && (isCompressedFormat(checkFormat) || isDepthFormat(checkFormat)))
        return D3DOK_NOAUTOGEN;
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                             BOOL windowed, D3DMULTISAMPLE_TYPE type, DWORD * qualityLevels) {
    // Zeroed first so that every failure leaves no quality levels reported.
    if (qualityLevels) *qualityLevels = 0;
    if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
    if (!hasDevice(adapter, deviceType)) return D3DERR_NOTAVAILABLE;
    auto const & a = adapters_[adapter];
    if (windowed && !a.windowedRendering) return D3DERR_NOTAVAILABLE;
    bool surface = contains(a.backBufferFormats, surfaceFormat) || contains(a.renderTargetFormats, surfaceFormat) ||
                   contains(a.depthStencilFormats, surfaceFormat);
    if (!surface) return D3DERR_NOTAVAILABLE;
    // No multisampling is always allowed for a supported surface and reports one quality level.
    if (type == D3DMULTISAMPLE_NONE) {
        if (qualityLevels) *qualityLevels = 1;
        return D3D_OK;
    }
    for (auto const & support : a.multiSampleTypes) {
        if (support.type != type) continue;
        // An empty format list on an entry means the type applies to every surface format; only
        // the first entry of the requested type is consulted.
        if (!support.formats.empty() && !contains(support.formats, surfaceFormat)) return D3DERR_NOTAVAILABLE;
        if (qualityLevels) *qualityLevels = support.qualityLevels;
        return D3D_OK;
    }
    return D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
    if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
    if (!hasDevice(adapter, deviceType) || !hasDisplayFormat(adapter, adapterFormat)) return D3DERR_NOTAVAILABLE;
    auto const & a = adapters_[adapter];
    if (!contains(a.depthStencilFormats, depthStencilFormat)) return D3DERR_NOTAVAILABLE;
    if (!contains(a.renderTargetFormats, renderTargetFormat) && !contains(a.backBufferFormats, renderTargetFormat))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

// The first device entry of the type wins. DeviceType and both ordinals are overwritten, so a
// description's caps need not carry them.
bool Direct3D::deviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9 & caps) const {
    if (adapter >= adapters_.size()) return false;
    for (auto const & device : adapters_[adapter].devices) {
        if (device.type != type) continue;
        caps = device.caps;
        caps.DeviceType = type;
        caps.AdapterOrdinal = adapter;
        caps.MasterAdapterOrdinal = adapter;
        return true;
    }
    return false;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9 * caps) {
    if (adapter >= adapters_.size() || !caps) return D3DERR_INVALIDCALL;
    return deviceCaps(adapter, deviceType, *caps) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Out-of-range adapters yield a null monitor rather than an error.
HMONITOR Direct3D::GetAdapterMonitor(UINT adapter) {
    return adapter < adapters_.size() ? adapters_[adapter].monitor : nullptr;
}

// Edits pp in place, so CreateDevice passes a copy. Checks follow the order of the code: counts
// and swap effect, window, windowed or full-screen mode, presentation interval, multisampling,
// then depth-stencil.
HRESULT Direct3D::completePresentParameters(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                            D3DPRESENT_PARAMETERS & pp) {
    D3DCAPS9 caps;
    if (!deviceCaps(adapter, type, caps)) return D3DERR_INVALIDCALL;
    if (pp.BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX) return D3DERR_INVALIDCALL;
    if (pp.SwapEffect < D3DSWAPEFFECT_DISCARD || pp.SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    if (pp.SwapEffect == D3DSWAPEFFECT_COPY && pp.BackBufferCount > 1) return D3DERR_INVALIDCALL;
    // The device window falls back to the focus window; one of them must be non-null.
    HWND window = pp.hDeviceWindow ? pp.hDeviceWindow : focusWindow;
    if (!window) return D3DERR_INVALIDCALL;
    followDisplay();
    // A windowed swap chain shows on the desktop, whose mode comes back as a
    // device leaves full screen: not the mode a full-screen device holds now.
    D3DFORMAT desktop = adapters_[adapter].desktopMode.Format;
    if (pp.Windowed) {
        if (pp.FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
        if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = desktop;
        if (FAILED(CheckDeviceType(adapter, type, desktop, pp.BackBufferFormat, TRUE))) return D3DERR_INVALIDCALL;
        // Zero sizes come from the window's client area, but never below 1: a window with a 0x0
        // client area yields a 1x1 back buffer.
        if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0) {
            SIZE client = testing::d3d9::clientSizeOf(window);
            if (pp.BackBufferWidth == 0) pp.BackBufferWidth = static_cast<UINT>(std::max<LONG>(1, client.cx));
            if (pp.BackBufferHeight == 0) pp.BackBufferHeight = static_cast<UINT>(std::max<LONG>(1, client.cy));
        }
        // Windowed swap chains accept only default, one and immediate intervals; the cast keeps
        // the comparison against the immediate flag unsigned.
        UINT interval = pp.PresentationInterval;
        if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
            interval != static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE))
            return D3DERR_INVALIDCALL;
    } else {
        // Full screen, the display format is derived from the back buffer, and a refresh rate of 0
        // matches a listed mode of any rate.
        D3DFORMAT display = displayFormatOf(pp.BackBufferFormat);
        if (FAILED(CheckDeviceType(adapter, type, display, pp.BackBufferFormat, FALSE))) return D3DERR_INVALIDCALL;
        bool found = false;
        for (auto const & mode : adapters_[adapter].modes) {
            if (mode.Format == display && mode.Width == pp.BackBufferWidth && mode.Height == pp.BackBufferHeight &&
                (pp.FullScreen_RefreshRateInHz == 0 || pp.FullScreen_RefreshRateInHz == mode.RefreshRate))
                found = true;
        }
        // A mode offered once but no longer on the display can still pass through
        // fallBackToDisplayMode, which rewrites pp.
        if (!found && !fallBackToDisplayMode(adapter, pp)) return D3DERR_INVALIDCALL;
    }
    UINT interval = pp.PresentationInterval;
    // The default interval is 0 and always passes; any other must have its bit set in the device's
    // caps.
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && !(caps.PresentationIntervals & interval))
        return D3DERR_INVALIDCALL;
    if (pp.MultiSampleType != D3DMULTISAMPLE_NONE) {
        DWORD levels = 0;
        // Multisampling needs a quality below the reported level count, the discard swap effect
        // and no lockable back buffer; with no multisampling the quality must be 0.
        if (FAILED(CheckDeviceMultiSampleType(adapter, type, pp.BackBufferFormat, pp.Windowed, pp.MultiSampleType,
                                              &levels)) ||
            pp.MultiSampleQuality >= levels || pp.SwapEffect != D3DSWAPEFFECT_DISCARD ||
            (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER))
            return D3DERR_INVALIDCALL;
    } else if (pp.MultiSampleQuality != 0) {
        return D3DERR_INVALIDCALL;
    }
    if (pp.EnableAutoDepthStencil) {
        // The depth format is checked against the same display format the back buffer was checked
        // against: the desktop's when windowed, the back buffer's own otherwise.
        D3DFORMAT display = pp.Windowed ? desktop : displayFormatOf(pp.BackBufferFormat);
        if (FAILED(CheckDeviceFormat(adapter, type, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     pp.AutoDepthStencilFormat)) ||
            FAILED(CheckDepthStencilMatch(adapter, type, display, pp.BackBufferFormat, pp.AutoDepthStencilFormat)))
            return D3DERR_INVALIDCALL;
    } else if (pp.Flags & D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL) {
        return D3DERR_INVALIDCALL;
    }
    // A back-buffer count of 0 is completed to 1 only after every check has passed.
    if (pp.BackBufferCount == 0) pp.BackBufferCount = 1;
    return D3D_OK;
}

// Out-of-range adapters are ignored; a later holder replaces an earlier one without notice.
void Direct3D::takeDisplayMode(UINT adapter, Device const * holder, D3DDISPLAYMODE const & mode) {
    if (adapter >= currentModes_.size()) return;
    currentModes_[adapter] = mode;
    modeHolders_[adapter] = holder;
}

// Returns false for a null holder or one that does not hold the mode, so a device that never took
// the mode cannot restore the desktop's.
bool Direct3D::giveBackDisplayMode(UINT adapter, Device const * holder) {
    if (adapter >= currentModes_.size() || !holder || modeHolders_[adapter] != holder) return false;
    currentModes_[adapter] = adapters_[adapter].desktopMode;
    modeHolders_[adapter] = nullptr;
    return true;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS * pp, IDirect3DDevice9 ** returnedDevice) {
    // The returned pointer is cleared as soon as it is known to be valid, so every later failure
    // leaves it null.
    if (!returnedDevice || !pp) return D3DERR_INVALIDCALL;
    *returnedDevice = nullptr;
    if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
    D3DCAPS9 caps;
    if (!deviceCaps(adapter, deviceType, caps)) return D3DERR_NOTAVAILABLE;
    // A failing scripted result for this operation is returned as is, after the adapter and device
    // type have been checked.
    HRESULT scripted = scriptedResult(testing::d3d9::Op::CreateDevice);
    if (FAILED(scripted)) return scripted;
    // Exactly one vertex-processing flag must be set: with software and hardware both set, the
    // masked value matches none of the three and the call fails.
    DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                        D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) &&
        (processing != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(caps.DevCaps & D3DDEVCAPS_PUREDEVICE)))
        return D3DERR_INVALIDCALL;
    if (!pp->Windowed && !focusWindow) return D3DERR_INVALIDCALL;
    // Works on a copy so that a failed creation leaves the caller's parameters untouched.
    D3DPRESENT_PARAMETERS completed = *pp;
    HRESULT hr = completePresentParameters(adapter, deviceType, focusWindow, completed);
    if (FAILED(hr)) return hr;
    Device * device = nullptr;
    try {
        device = new Device(this, adapter, deviceType, focusWindow, behaviorFlags, caps, completed);
    } catch (std::bad_alloc const &) {
        return E_OUTOFMEMORY;
    }
    // A device that fails to start is released and its error returned; only success writes back
    // the completed parameters and the device.
    hr = device->start();
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    *pp = completed;
    *returnedDevice = device;
    return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform

// Returns null unless the SDK version matches exactly and no scripted failure is set for this
// call; the new object carries one reference.
IDirect3D9 * WINAPI Direct3DCreate9(UINT sdkVersion) {
    using namespace platform;
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    if (FAILED(d3d9::scriptedResult(testing::d3d9::Op::Direct3DCreate9))) return nullptr;
    return new d3d9::Direct3D(testing::d3d9::adapters());
}
