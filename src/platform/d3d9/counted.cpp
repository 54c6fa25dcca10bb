/*
 * Implements the two-count lifetime of the front's objects: the application's references (addRef,
 * release) and the device's own (bind, unbind), with a sub-object forwarding every count to its
 * container. The first application reference adds a reference to the device and the last one gives
 * it back. When both counts reach zero, destroy tells the backend and deletes the object.
 * Top-level objects register with the device when made and unregister when deleted; sub-objects do
 * neither.
 */
#include "d3d9/counted.h"
#include "d3d9/backend.h"
#include "d3d9/device.h"

namespace platform {
namespace d3d9 {

Counted::Counted(Device * device, Counted * container, bool held)
    : device_(device), container_(container), external_(held ? 1 : 0), internal_(held ? 0 : 1) {
    if (container_) return;
    device_->registerObject(this);
    if (held) device_->AddRef();
}

Counted::~Counted() {
    // The backend's data goes first, while the device still lists the object.
    backendObject_.reset();
    if (container_) return;
    device_->unregisterObject(this);
    // Still held by the application only when the object failed to be made
    // (its memory could not be had): give back the device reference it took.
    if (external_ > 0) device_->Release();
}

void Counted::setBackendObject(std::unique_ptr<BackendObject> object) { backendObject_ = std::move(object); }

void Counted::destroy() {
    device_->backend().destroyed(*this);
    delete this;
}

ULONG Counted::addRef() {
    if (container_) return container_->addRef();
    if (external_++ == 0) device_->AddRef();
    return external_;
}

ULONG Counted::release() {
    if (container_) return container_->release();
    // A release with no application references left changes nothing and answers 0.
    if (external_ == 0) return 0;
    ULONG remaining = --external_;
    if (remaining == 0) {
        // The device pointer is saved first because destroy deletes this object; Release may then
        // delete the device as well, so nothing of the object may be touched after it.
        Device * device = device_;
        if (internal_ == 0) destroy();
        device->Release();
    }
    return remaining;
}

void Counted::bind() {
    if (container_) {
        container_->bind();
        return;
    }
    ++internal_;
}

void Counted::unbind() {
    if (container_) {
        container_->unbind();
        return;
    }
    if (internal_ == 0) return;
    // The last binding going while the application holds nothing destroys the object; the device
    // reference was already given back when the external count reached zero.
    if (--internal_ == 0 && external_ == 0) destroy();
}

ULONG Counted::externalCount() const { return container_ ? container_->externalCount() : external_; }

IID const IID_FrontCounted = {0x5d3d90ffu, 0x7a1e, 0x4c0b, {0x9e, 0x11, 0x5a, 0x3d, 0x39, 0x00, 0x01, 0xff}};

Counted * countedOf(IUnknown * object) {
    void * counted = nullptr;
    // Front objects answer this IID without adding a reference, so no Release follows.
    if (!object || object->QueryInterface(IID_FrontCounted, &counted) != S_OK) return nullptr;
    return static_cast<Counted *>(counted);
}

void getDevice(Device * device, IDirect3DDevice9 ** result) {
    device->AddRef();
    *result = device;
}

}  // namespace d3d9
}  // namespace platform
