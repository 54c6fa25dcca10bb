#pragma once
// The device as the library's renderers see it: they register here and are
// told when the game loses and resets the device.
#include "engine/device/DXObject.h"
#include "engine/device/LostResetListener.h"

#include <set>

class CLostResetContext : public CDXObject {
public:
    explicit CLostResetContext(IDirect3DDevice9 & device);
    CLostResetContext(CLostResetContext const &) = delete;
    CLostResetContext & operator=(CLostResetContext const &) = delete;
    // Forgets the listeners without telling them.
    ~CLostResetContext() override;

    IDirect3DDevice9 & device() { return *d3dDevice; }
    // The device's viewport, read at construction and again at every reset.
    D3DVIEWPORT9 const & getViewport() const { return viewport; }
    // The context as a CDXObject: the way to its device events.
    CDXObject & getDxObject() { return *this; }

    // A listener registered while the device is usable is reset at once; one
    // removed while it is usable is told of a loss at once. Registering twice
    // and removing a stranger change nothing.
    void registerListener(ILostResetListener & listener);
    void removeListener(ILostResetListener & listener);

    // The events without their log lines; repeated ones do nothing.
    void doLostDevice();
    void doResetDevice();

private:
    long onCreateDevice(IDirect3DDevice9 * device) override;
    long onLostDevice() override;
    long onResetDevice() override;
    long onDestroyDevice() override;

    IDirect3DDevice9 * d3dDevice;
    // Told in ascending address order.
    std::set<ILostResetListener *> listeners;
    D3DVIEWPORT9 viewport;
    bool lost;
};
