#pragma once
// The COM base interface and the declaration macros of COM-style interfaces.
#include "windows.h"

#define STDMETHODCALLTYPE
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(type) type
#define STDMETHOD(method) virtual HRESULT method
#define STDMETHOD_(type, method) virtual type method
#define PURE = 0
#define THIS_
#define THIS void
#define DECLARE_INTERFACE(iface) struct iface
#define DECLARE_INTERFACE_(iface, base) struct iface : public base

// Objects are destroyed by their last Release, never by delete through an interface.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void ** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
typedef IUnknown * LPUNKNOWN;

extern const IID IID_IUnknown;
