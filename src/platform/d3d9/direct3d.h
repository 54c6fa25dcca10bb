#pragma once
// The object Direct3DCreate9 returns: adapters from the adapter description.
#include "platform/testing/d3d9.h"

#include <vector>

namespace platform {
namespace d3d9 {

class Device;

class Direct3D final : public IDirect3D9 {
public:
    // The adapters as described: the built-in one is taken as this machine
    // has it (systemAdapters) and follows the display from then on.
    explicit Direct3D(std::vector<testing::d3d9::AdapterDescription> described);

    HRESULT QueryInterface(REFIID riid, void ** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9 * identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE * displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE * mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE type, DWORD * qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9 * caps) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS * presentationParameters, IDirect3DDevice9 ** returnedDevice) override;

    testing::d3d9::AdapterDescription const & adapter(UINT ordinal) const { return adapters_[ordinal]; }
    // The caps of a device type on an adapter, filled in; null when there is no such device.
    bool deviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9 & caps) const;
    // Checks presentation parameters and fills in what they leave to the
    // runtime (zero sizes, unknown format, back-buffer count).
    HRESULT completePresentParameters(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                      D3DPRESENT_PARAMETERS & parameters);
    // A full-screen device takes the adapter's display mode; the desktop's
    // comes back only when the device that holds it gives it back (true
    // then), not when another device, one that failed to start say, goes.
    void takeDisplayMode(UINT adapter, Device const * holder, D3DDISPLAYMODE const & mode);
    bool giveBackDisplayMode(UINT adapter, Device const * holder);
    // Whether the display as it is now still has the full-screen mode (at
    // any rate when its rate is 0).
    bool displayHas(UINT adapter, D3DDISPLAYMODE const & mode);

private:
    ~Direct3D() = default;
    bool hasDisplayFormat(UINT adapter, D3DFORMAT format) const;
    bool hasDevice(UINT adapter, D3DDEVTYPE type) const;
    // The built-in adapters' modes and desktop mode become those of the
    // display as it is now (system_adapter.cpp).
    void followDisplay();
    // A full-screen mode the adapter offered once but the display no longer
    // has becomes the display's own (false when it never offered it).
    bool fallBackToDisplayMode(UINT adapter, D3DPRESENT_PARAMETERS & pp) const;

    ULONG refs_ = 1;
    std::vector<testing::d3d9::AdapterDescription> described_;
    std::vector<testing::d3d9::AdapterDescription> adapters_;
    std::vector<std::vector<D3DDISPLAYMODE>> offered_;  // every mode each adapter has listed
    std::vector<D3DDISPLAYMODE> currentModes_;
    std::vector<Device const *> modeHolders_;   // null: the desktop's mode
};

// The adapters Direct3DCreate9 offers: the built-in one as this machine has
// it (the OpenGL renderer's name when devices render through it, the modes of
// the desktop's monitor), a test's own as they are.
std::vector<testing::d3d9::AdapterDescription> systemAdapters(std::vector<testing::d3d9::AdapterDescription> adapters);

}  // namespace d3d9
}  // namespace platform
