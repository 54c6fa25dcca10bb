#pragma once
// What the machine offers before a device is created: adapters with their
// display modes, device types and every usable combination of formats and
// windowed or fullscreen, each with the depth-stencil formats, multisample
// types, vertex processing types and present intervals that work with it.
#include <d3d9.h>

#include <memory>

// A growable array of values copied in (kind 0) or of pointers (kind 1).
// A pointer array does not own what it points to (COwningItemArray does).
class CItemArray {
public:
    enum { VALUES = 0, POINTERS = 1 };

    CItemArray(int kind, UINT itemSize);
    CItemArray(CItemArray const &) = delete;
    CItemArray & operator=(CItemArray const &) = delete;

    // A pointer array stores the pointer itself; a value array copies
    // itemSize bytes from it. E_FAIL for an item size of 0, E_OUTOFMEMORY
    // when growing fails (the array is left as it was).
    HRESULT add(void const * item);
    void remove(UINT index);
    // The stored pointer, or the address of the stored value.
    void * itemAt(UINT index) const;
    // Pointer equality, or a byte-wise comparison of values.
    bool contains(void const * item) const;
    UINT getCount() const { return count; }
    // The first slot: count values of itemSize bytes, or count pointers.
    void * storage() const { return items.get(); }

    int const kind;
    std::unique_ptr<unsigned char[]> items;
    UINT const itemSize;
    UINT count;
    UINT capacity;
};

// The stored value or pointer at an index, typed.
template <class T>
T & valueAt(CItemArray const & array, UINT index) {
    return *static_cast<T *>(array.itemAt(index));
}
template <class T>
T * pointerAt(CItemArray const & array, UINT index) {
    return static_cast<T *>(array.itemAt(index));
}

// A pointer array of records it owns: adding hands a record over, and the
// array destroys its records with itself.
template <class T>
class COwningItemArray : public CItemArray {
public:
    COwningItemArray() : CItemArray(POINTERS, sizeof(T *)) {}
    ~COwningItemArray() {
        for (UINT i = 0; i < count; ++i) delete pointerAt<T>(*this, i);
    }

    // On failure the record is destroyed and the array left as it was.
    HRESULT add(std::unique_ptr<T> item) {
        HRESULT const hr = CItemArray::add(item.get());
        if (SUCCEEDED(hr)) item.release();
        return hr;
    }
    // Destroys the record and moves the following ones down.
    void remove(UINT index) {
        if (index >= count) return;
        delete pointerAt<T>(*this, index);
        CItemArray::remove(index);
    }
};

enum VertexProcessingType { SOFTWARE_VP = 0, MIXED_VP = 1, HARDWARE_VP = 2, PURE_HARDWARE_VP = 3 };

struct DepthStencilMultisampleConflict {
    D3DFORMAT dsFormat;
    D3DMULTISAMPLE_TYPE msType;
};

// One combination of adapter format, back-buffer format and windowed flag.
struct D3DDeviceCombo {
    D3DDeviceCombo();
    D3DDeviceCombo(D3DDeviceCombo const &) = delete;
    D3DDeviceCombo & operator=(D3DDeviceCombo const &) = delete;

    UINT adapterOrdinal;
    D3DDEVTYPE devType;
    D3DFORMAT adapterFormat;
    D3DFORMAT backBufferFormat;
    bool isWindowed;
    CItemArray depthStencilFormats;     // D3DFORMAT
    CItemArray multiSampleTypes;        // D3DMULTISAMPLE_TYPE
    CItemArray multiSampleQualities;    // DWORD, quality levels per multisample type
    CItemArray conflicts;               // DepthStencilMultisampleConflict
    CItemArray vertexProcessingTypes;   // VertexProcessingType
    CItemArray presentIntervals;        // UINT
};

// One device type on one adapter; owns its combos.
struct D3DDeviceInfo {
    D3DDeviceInfo();
    D3DDeviceInfo(D3DDeviceInfo const &) = delete;
    D3DDeviceInfo & operator=(D3DDeviceInfo const &) = delete;

    UINT adapterOrdinal;
    D3DDEVTYPE devType;
    D3DCAPS9 caps;
    COwningItemArray<D3DDeviceCombo> deviceCombos;
};

// One adapter; owns its device records.
struct D3DAdapterInfo {
    D3DAdapterInfo();
    D3DAdapterInfo(D3DAdapterInfo const &) = delete;
    D3DAdapterInfo & operator=(D3DAdapterInfo const &) = delete;

    UINT adapterOrdinal;
    D3DADAPTER_IDENTIFIER9 adapterIdentifier;
    CItemArray displayModes;   // D3DDISPLAYMODE, sorted
    COwningItemArray<D3DDeviceInfo> deviceInfos;
};

typedef bool (*ConfirmDeviceCallback)(D3DCAPS9 * caps, VertexProcessingType vertexProcessing,
                                      D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat);

class CD3DEnumerator {
public:
    CD3DEnumerator();
    CD3DEnumerator(CD3DEnumerator const &) = delete;
    CD3DEnumerator & operator=(CD3DEnumerator const &) = delete;

    // Builds adapterInfos anew. E_FAIL without a Direct3D object,
    // E_OUTOFMEMORY, or the error of a failing array operation.
    HRESULT Enumerate();

    IDirect3D9 * d3d;
    std::unique_ptr<COwningItemArray<D3DAdapterInfo>> adapterInfos;   // null until enumeration
    ConfirmDeviceCallback confirmDeviceCallback;   // null accepts everything
    UINT appMinFullscreenWidth;
    UINT appMinFullscreenHeight;
    UINT appMinColorChannelBits;
    UINT appMinAlphaChannelBits;
    UINT appMinDepthBits;
    UINT appMinStencilBits;
    bool appUsesDepthBuffer;
    bool appUsesMixedVP;
    bool appRequiresWindowed;
    bool appRequiresFullscreen;
    std::unique_ptr<CItemArray> allowedAdapterFormats;   // D3DFORMAT; null until enumeration

private:
    void clear();
    HRESULT EnumerateDevices(D3DAdapterInfo * adapterInfo, CItemArray * adapterFormats);
    HRESULT EnumerateDeviceCombos(D3DDeviceInfo * deviceInfo, CItemArray * adapterFormats);
    HRESULT BuildDepthStencilFormatList(D3DDeviceCombo * combo);
    HRESULT BuildMultiSampleTypeList(D3DDeviceCombo * combo);
    HRESULT BuildConflictList(D3DDeviceCombo * combo);
    HRESULT BuildVertexProcessingTypeList(D3DDeviceInfo * deviceInfo, D3DDeviceCombo * combo);
    HRESULT BuildPresentIntervalList(D3DDeviceInfo * deviceInfo, D3DDeviceCombo * combo);
};

// Bits of the format tables the enumeration uses (0 for other formats).
UINT ColorChannelBits(D3DFORMAT format);
UINT AlphaChannelBits(D3DFORMAT format);
UINT DepthBits(D3DFORMAT format);
UINT StencilBits(D3DFORMAT format);
