/*
 * Forwards each step and device event to the children in list order. The lost flag records whether
 * the children have been reset since the last loss, so a reset reaches them only once after each
 * loss.
 */
#include "engine/device/DXObjectContainer.h"

CDXObjectContainer::~CDXObjectContainer() = default;

void CDXObjectContainer::addObject(CDXObject & object) { children.push_back(&object); }

void CDXObjectContainer::removeObject(CDXObject & object) { children.remove(&object); }

void CDXObjectContainer::lateInit(CDXObject & object) {
    object.onCreateDevice(device);
    // The container starts lost, so a child late-initialised before the first reset gets only
    // onCreateDevice now, and onResetDevice later together with the others.
    if (!lost) object.onResetDevice();
}

void CDXObjectContainer::update(CFrameTime const & time) {
    for (CDXObject * child : children) child->update(time);
}

void CDXObjectContainer::render() {
    for (CDXObject * child : children) child->render();
}

void CDXObjectContainer::renderShadow() {
    for (CDXObject * child : children) child->renderShadow();
}

long CDXObjectContainer::onCreateDevice(IDirect3DDevice9 * newDevice) {
    device = newDevice;
    for (CDXObject * child : children) child->onCreateDevice(newDevice);
    return 0;
}

long CDXObjectContainer::onLostDevice() {
    for (CDXObject * child : children) child->onLostDevice();
    // Set after the children have handled the loss.
    lost = true;
    return 0;
}

long CDXObjectContainer::onResetDevice() {
    // A second reset without a loss in between reaches no child.
    if (!lost) return 0;
    for (CDXObject * child : children) child->onResetDevice();
    lost = false;
    return 0;
}

long CDXObjectContainer::onDestroyDevice() {
    // Neither lost nor the stored device changes here.
    for (CDXObject * child : children) child->onDestroyDevice();
    return 0;
}
