/*
 * Every getter and setter chooses between the two groups by isWindowed at call time, so flipping
 * that one flag switches all reads and writes at once while the other group keeps its last values.
 * The selectors assign through a conditional expression on two fields of the same type, which is
 * an lvalue, so one line writes whichever field is in force. The enumeration pointers are only
 * stored here; the class has no destructor and frees none of them.
 */
#pragma once
// The device settings the framework creates its device with: a windowed and
// a fullscreen group and the flag that says which one is in force.
#include "engine/app/D3DEnumeration.h"

class CD3DSettings {
public:
    // Defaults to true, so fresh settings read and write the windowed group.
    bool isWindowed = true;
    // The chosen device record is created as a reference device.
    bool forceReferenceDevice = false;

    // Set by the device settings dialog from records in the enumeration's adapter and device
    // lists.
    D3DAdapterInfo * windowedAdapterInfo = nullptr;
    D3DDeviceInfo * windowedDeviceInfo = nullptr;
    D3DDeviceCombo * windowedDeviceCombo = nullptr;
    D3DDISPLAYMODE windowedDisplayMode{};
    D3DFORMAT windowedDepthStencilFormat = D3DFMT_UNKNOWN;
    D3DMULTISAMPLE_TYPE windowedMultisampleType = D3DMULTISAMPLE_NONE;
    DWORD windowedMultisampleQuality = 0;
    VertexProcessingType windowedVertexProcessingType = SOFTWARE_VP;
    UINT windowedPresentInterval = 0;
    // Only the windowed group has a width and height of its own, and no accessor selects them by
    // isWindowed.
    int windowedWidth = 0;
    int windowedHeight = 0;

    D3DAdapterInfo * fullscreenAdapterInfo = nullptr;
    D3DDeviceInfo * fullscreenDeviceInfo = nullptr;
    D3DDeviceCombo * fullscreenDeviceCombo = nullptr;
    D3DDISPLAYMODE fullscreenDisplayMode{};
    D3DFORMAT fullscreenDepthStencilFormat = D3DFMT_UNKNOWN;
    D3DMULTISAMPLE_TYPE fullscreenMultisampleType = D3DMULTISAMPLE_NONE;
    DWORD fullscreenMultisampleQuality = 0;
    VertexProcessingType fullscreenVertexProcessingType = SOFTWARE_VP;
    UINT fullscreenPresentInterval = 0;

    // The group isWindowed chooses.
    D3DAdapterInfo * PAdapterInfo() const { return isWindowed ? windowedAdapterInfo : fullscreenAdapterInfo; }
    D3DDeviceInfo * PDeviceInfo() const { return isWindowed ? windowedDeviceInfo : fullscreenDeviceInfo; }
    D3DDeviceCombo * PDeviceCombo() const { return isWindowed ? windowedDeviceCombo : fullscreenDeviceCombo; }
    // These three read through PDeviceCombo(), so the group in force must already have a non-null
    // device combo when they are called.
    UINT AdapterOrdinal() const { return PDeviceCombo()->adapterOrdinal; }
    D3DDEVTYPE DevType() const { return PDeviceCombo()->devType; }
    D3DFORMAT BackBufferFormat() const { return PDeviceCombo()->backBufferFormat; }

    D3DDISPLAYMODE DisplayMode() const { return isWindowed ? windowedDisplayMode : fullscreenDisplayMode; }
    // Writes only the group in force; after switching isWindowed, the other group's mode is read
    // back unchanged.
    void SetDisplayMode(D3DDISPLAYMODE mode) { (isWindowed ? windowedDisplayMode : fullscreenDisplayMode) = mode; }
    D3DFORMAT DepthStencilBufferFormat() const {
        return isWindowed ? windowedDepthStencilFormat : fullscreenDepthStencilFormat;
    }
    void SetDepthStencilBufferFormat(D3DFORMAT format) {
        (isWindowed ? windowedDepthStencilFormat : fullscreenDepthStencilFormat) = format;
    }
    D3DMULTISAMPLE_TYPE MultisampleType() const {
        return isWindowed ? windowedMultisampleType : fullscreenMultisampleType;
    }
    void SetMultisampleType(D3DMULTISAMPLE_TYPE type) {
        (isWindowed ? windowedMultisampleType : fullscreenMultisampleType) = type;
    }
    DWORD MultisampleQuality() const { return isWindowed ? windowedMultisampleQuality : fullscreenMultisampleQuality; }
    void SetMultisampleQuality(DWORD quality) {
        (isWindowed ? windowedMultisampleQuality : fullscreenMultisampleQuality) = quality;
    }
    VertexProcessingType GetVertexProcessingType() const {
        return isWindowed ? windowedVertexProcessingType : fullscreenVertexProcessingType;
    }
    void SetVertexProcessingType(VertexProcessingType type) {
        (isWindowed ? windowedVertexProcessingType : fullscreenVertexProcessingType) = type;
    }
    UINT PresentInterval() const { return isWindowed ? windowedPresentInterval : fullscreenPresentInterval; }
    void SetPresentInterval(UINT interval) {
        (isWindowed ? windowedPresentInterval : fullscreenPresentInterval) = interval;
    }
};
