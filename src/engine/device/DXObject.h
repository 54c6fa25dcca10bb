#pragma once
// The base of scene objects that need the device: the four device events and
// update, render and shadow-render steps, all doing nothing by default.
#include <d3d9.h>

#include "utils/FrameTime.h"

class CDXObject {
public:
    CDXObject() : device(nullptr) {}
    CDXObject(CDXObject const &) = default;
    CDXObject & operator=(CDXObject const &) = default;
    virtual ~CDXObject();

    virtual void update(CFrameTime const & time);
    virtual void render();
    virtual void renderShadow();
    // Keeps the device (not owned).
    virtual long onCreateDevice(IDirect3DDevice9 * device);
    virtual long onLostDevice();
    virtual long onResetDevice();
    virtual long onDestroyDevice();

protected:
    IDirect3DDevice9 & getDevice() { return *device; }
    IDirect3DDevice9 const & getDevice() const { return *device; }

    IDirect3DDevice9 * device;
};
