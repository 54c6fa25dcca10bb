#pragma once
// The IUnknown part the layer's COM objects share. An object starts with one
// reference, the creator's, and its last Release destroys it; work that must
// happen then (leaving a mixer, closing a device) goes in its destructor.
//
// QueryInterface answers IID_IUnknown and the identifiers listed, all with the
// object's main interface (every layer interface derives from IUnknown alone,
// so that pointer is also its IUnknown). An object whose counting is not this
// one (the reference device's two counts) can still answer through
// queryInterface.
#include <unknwn.h>

#include <atomic>

namespace platform {
namespace com {

// S_OK with one reference added and the interface in *object when riid is
// IID_IUnknown or one of Iids; otherwise E_NOINTERFACE and null (E_POINTER
// without a slot).
template <class Interface, IID const &... Iids>
HRESULT queryInterface(Interface * self, REFIID riid, void ** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(riid == IID_IUnknown || ((riid == Iids) || ...))) return E_NOINTERFACE;
    self->AddRef();
    *object = self;
    return S_OK;
}

template <class Interface, IID const &... Iids>
class RefCounted : public Interface {
public:
    RefCounted(RefCounted const &) = delete;
    RefCounted & operator=(RefCounted const &) = delete;

    HRESULT QueryInterface(REFIID riid, void ** object) override {
        return queryInterface<Interface, Iids...>(this, riid, object);
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG const left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    RefCounted() = default;
    // Only the last Release destroys an object.
    virtual ~RefCounted() = default;

private:
    std::atomic<ULONG> refs_{1};
};

}  // namespace com
}  // namespace platform
