#pragma once
// Reference counting shared by every object of the device front.
#include <d3d9.h>

#include "com/ref_counted.h"

#include <memory>

namespace platform {
namespace d3d9 {

class Device;
class BackendObject;

// Two counts, as the runtime keeps them: the application's (AddRef and
// Release) and the device's own, for bindings and state blocks. The object
// dies when both are zero. While the application holds it, it holds its
// device. A sub-object (a texture level, a cube face) shares the counts of
// its container.
class Counted {
public:
    virtual ~Counted();
    Counted(Counted const &) = delete;
    Counted & operator=(Counted const &) = delete;

    ULONG addRef();
    ULONG release();
    void bind();
    void unbind();

    ULONG externalCount() const;
    Device * owner() const { return device_; }
    Counted * container() const { return container_; }
    // Whether Reset must wait until the application lets go of it.
    virtual bool blocksReset() const { return false; }
    // Bytes counted against the adapter's video memory (for a managed
    // resource: while it holds its share).
    virtual UINT64 videoBytes() const { return 0; }
    // A managed resource keeps its memory here, and a share of video memory
    // that gives way when the default pool needs the room; the device keeps
    // this account of it (Device::bringIn).
    struct VideoShare {
        bool managed = false;
        bool held = false;
        UINT64 lastUse = 0;   // the device's use count when it was last made or drawn from
    };
    VideoShare & share() { return share_; }
    VideoShare const & share() const { return share_; }
    // What the device's backend keeps for this object; dies with it.
    BackendObject * backendObject() const { return backendObject_.get(); }
    void setBackendObject(std::unique_ptr<BackendObject> object);

protected:
    // held: the application starts with one reference; otherwise the device
    // owns the object (implicit swap-chain surfaces).
    Counted(Device * device, Counted * container, bool held);

private:
    // Tells the device's backend, then deletes.
    void destroy();

    Device * device_;
    Counted * container_;
    ULONG external_;
    ULONG internal_;
    VideoShare share_;
    std::unique_ptr<BackendObject> backendObject_;
};

// The reference-counting object behind an interface pointer of the device;
// null for an object some other code implements.
Counted * countedOf(IUnknown * object);

// Asked of QueryInterface by countedOf: the front's objects answer with their
// Counted part and add no reference; anything else refuses it. A cross-cast
// would cost more than the rest of a SetTexture.
extern IID const IID_FrontCounted;

template <class Interface, IID const &... Iids>
HRESULT queryCounted(Interface * self, Counted * counted, REFIID riid, void ** object) {
    if (object && riid == IID_FrontCounted) {
        *object = counted;
        return S_OK;
    }
    return com::queryInterface<Interface, Iids...>(self, riid, object);
}

void getDevice(Device * device, IDirect3DDevice9 ** result);

}  // namespace d3d9
}  // namespace platform

#define PLATFORM_D3D9_REFCOUNT \
    ULONG AddRef() override { return addRef(); } \
    ULONG Release() override { return release(); }
