/*
 * Default bodies for CDXObject: every step does nothing, every device event returns 0, and
 * onCreateDevice only stores the pointer that getDevice dereferences.
 */
#include "engine/device/DXObject.h"

CDXObject::~CDXObject() = default;

void CDXObject::update(CFrameTime const &) {}

void CDXObject::render() {}

void CDXObject::renderShadow() {}

long CDXObject::onCreateDevice(IDirect3DDevice9 * newDevice) {
    device = newDevice;
    return 0;
}

long CDXObject::onLostDevice() { return 0; }

long CDXObject::onResetDevice() { return 0; }

long CDXObject::onDestroyDevice() { return 0; }
