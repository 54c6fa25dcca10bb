/*
 * Keeps a set of listeners in step with the device's lost and reset events. The CDXObject device
 * events log a line and then call doLostDevice or doResetDevice, which flip the lost flag and tell
 * every listener. Registering and removing also tell the listener at once, so that its resources
 * match the device's current state.
 */
#include "engine/device/LostResetContext.h"

#include "engine/console/Console.h"

ILostResetListener::~ILostResetListener() {}

CLostResetContext::CLostResetContext(IDirect3DDevice9 & device) : d3dDevice(&device), viewport(), lost(false) {
    d3dDevice->GetViewport(&viewport);
}

CLostResetContext::~CLostResetContext() = default;

void CLostResetContext::registerListener(ILostResetListener & listener) {
    if (listeners.count(&listener)) return;
    // A listener that joins while the device is lost waits for the next doResetDevice instead.
    if (!lost) listener.onResetDevice();
    listeners.insert(&listener);
}

void CLostResetContext::removeListener(ILostResetListener & listener) {
    if (!listeners.count(&listener)) return;
    if (!lost) listener.onLostDevice();
    listeners.erase(&listener);
}

long CLostResetContext::onCreateDevice(IDirect3DDevice9 *) { return 0; }

long CLostResetContext::onLostDevice() {
    con::getChannel("debug") << "CLostResetContext::onLostDevice" << con::endl;
    doLostDevice();
    return 0;
}

long CLostResetContext::onResetDevice() {
    con::getChannel("debug") << "CLostResetContext::onResetDevice" << con::endl;
    doResetDevice();
    return 0;
}

long CLostResetContext::onDestroyDevice() { return 0; }

void CLostResetContext::doLostDevice() {
    if (lost) return;
    lost = true;
    for (ILostResetListener * listener : listeners) listener->onLostDevice();
}

void CLostResetContext::doResetDevice() {
    if (!lost) return;
    // A reset may change the back buffer's size; listeners read the new viewport.
    d3dDevice->GetViewport(&viewport);
    for (ILostResetListener * listener : listeners) listener->onResetDevice();
    lost = false;
}
