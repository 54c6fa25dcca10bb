/*
 * Builds a tree of what Direct3D offers on this machine, before any device exists. Enumerate walks
 * each adapter's display modes in the four allowed adapter formats, then EnumerateDevices tries
 * three device types, and EnumerateDeviceCombos crosses each adapter format with six back-buffer
 * formats and both windowed and fullscreen. Each combo that passes device checks gets its
 * depth-stencil, multisample, conflict, vertex processing and present interval lists from the
 * Build helpers, in that order, since the conflict list reads the first two. A record whose
 * required list comes out empty is dropped before it is added, so every kept adapter has devices
 * and every kept device has combos. The app* minimums and the optional confirm callback filter
 * what is kept.
 */
#include "engine/app/D3DEnumeration.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// ---------------------------------------------------------------- CItemArray

CItemArray::CItemArray(int kind_, UINT itemSize_)
    : kind(kind_), itemSize(kind_ == POINTERS ? 4 : itemSize_), count(0), capacity(0) {}

namespace {

// Bytes one slot takes: a whole pointer for pointer arrays, whatever their
// nominal item size.
size_t slotSize(CItemArray const & array) {
    // The pointer itself is what a pointer array stores, so each slot is sized by it and never by
    // itemSize.
    return array.kind == CItemArray::POINTERS ? sizeof(void *) : array.itemSize;
}

}  // namespace

HRESULT CItemArray::add(void const * item) {
    // A value array with an item size of 0 has nothing to copy, so it refuses every add.
    if (itemSize == 0) return E_FAIL;
    // Capacity doubles from 16: the 17th add grows it to 32, the 33rd to 64. The old block is
    // released only after the copy into the new one succeeds, so a failed allocation leaves count,
    // capacity and contents unchanged.
    if (count == capacity) {
        UINT newCapacity = capacity == 0 ? 16 : capacity * 2;
        std::unique_ptr<unsigned char[]> grown(new (std::nothrow) unsigned char[slotSize(*this) * newCapacity]);
        if (!grown) return E_OUTOFMEMORY;
        if (count > 0) std::memcpy(grown.get(), items.get(), slotSize(*this) * count);
        items = std::move(grown);
        capacity = newCapacity;
    }
    // A growth moves every slot, so an address got from itemAt on a value array before this add
    // may no longer point into the array.
    unsigned char * slot = items.get() + slotSize(*this) * count;
    // A pointer array copies the bytes of the pointer argument itself, not what it points to.
    if (kind == POINTERS)
        std::memcpy(slot, &item, sizeof(void *));
    else
        std::memcpy(slot, item, itemSize);
    ++count;
    return S_OK;
}

void CItemArray::remove(UINT index) {
    // An out-of-range index is ignored. Removing the last of 5 items (index 4) moves 0 bytes;
    // removing index 1 moves items 2 to 4 down by one slot. Capacity never shrinks.
    if (index >= count) return;
    unsigned char * base = items.get();
    size_t size = slotSize(*this);
    std::memmove(base + size * index, base + size * (index + 1), size * (count - index - 1));
    --count;
}

// Null for an out-of-range index. For a value array this is the address of the slot inside the
// array, not a copy.
void * CItemArray::itemAt(UINT index) const {
    if (index >= count) return nullptr;
    unsigned char * slot = items.get() + slotSize(*this) * index;
    if (kind == VALUES) return slot;
    void * pointer;
    std::memcpy(&pointer, slot, sizeof(void *));
    return pointer;
}

bool CItemArray::contains(void const * item) const {
    for (UINT i = 0; i < count; ++i) {
        // Value arrays compare all itemSize bytes, so two values that differ only in padding bytes
        // count as different.
        if (kind == POINTERS ? itemAt(i) == item : std::memcmp(itemAt(i), item, itemSize) == 0) return true;
    }
    return false;
}

// ---------------------------------------------------------------- records

D3DDeviceCombo::D3DDeviceCombo()
    : adapterOrdinal(0),
      devType(D3DDEVTYPE_HAL),
      adapterFormat(D3DFMT_UNKNOWN),
      backBufferFormat(D3DFMT_UNKNOWN),
      isWindowed(false),
      depthStencilFormats(CItemArray::VALUES, sizeof(D3DFORMAT)),
      multiSampleTypes(CItemArray::VALUES, sizeof(D3DMULTISAMPLE_TYPE)),
      multiSampleQualities(CItemArray::VALUES, sizeof(DWORD)),
      conflicts(CItemArray::VALUES, sizeof(DepthStencilMultisampleConflict)),
      vertexProcessingTypes(CItemArray::VALUES, sizeof(VertexProcessingType)),
      presentIntervals(CItemArray::VALUES, sizeof(UINT)) {}

D3DDeviceInfo::D3DDeviceInfo() : adapterOrdinal(0), devType(D3DDEVTYPE_HAL), caps() {}

D3DAdapterInfo::D3DAdapterInfo()
    : adapterOrdinal(0),
      adapterIdentifier(),
      displayModes(CItemArray::VALUES, sizeof(D3DDISPLAYMODE)) {}

// ---------------------------------------------------------------- format tables

UINT ColorChannelBits(D3DFORMAT format) {
    // The bits of the narrowest colour channel: R5G6B5 gives 5 and A8R3G3B2 gives 2. With the
    // default minimum of 5, R5G6B5 modes pass and 4-bit formats do not.
    switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 8;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return 5;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: return 4;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2: return 2;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10: return 10;
    default: return 0;
    }
}

// Bits of the alpha channel. A minimum of 1 rules out the X and R5G6B5 back-buffer formats, which
// all give 0.
UINT AlphaChannelBits(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8R3G3B2: return 8;
    case D3DFMT_A1R5G5B5: return 1;
    case D3DFMT_A4R4G4B4: return 4;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10: return 2;
    default: return 0;
    }
}

// D24X4S4 counts 24 depth bits. Its 4 stencil bits are counted by StencilBits.
UINT DepthBits(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D32: return 32;
    case D3DFMT_D15S1: return 15;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: return 24;
    case D3DFMT_D16: return 16;
    default: return 0;
    }
}

UINT StencilBits(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D15S1: return 1;
    case D3DFMT_D24S8: return 8;
    case D3DFMT_D24X4S4: return 4;
    default: return 0;
    }
}

// ---------------------------------------------------------------- CD3DEnumerator

CD3DEnumerator::CD3DEnumerator()
    : d3d(nullptr),
      confirmDeviceCallback(nullptr),
      appMinFullscreenWidth(640),
      appMinFullscreenHeight(480),
      appMinColorChannelBits(5),
      appMinAlphaChannelBits(0),
      appMinDepthBits(15),
      appMinStencilBits(0),
      appUsesDepthBuffer(false),
      appUsesMixedVP(false),
      appRequiresWindowed(false),
      appRequiresFullscreen(false) {}

// Resetting adapterInfos destroys every adapter record, and with it their device records and
// combos, through the owning arrays.
void CD3DEnumerator::clear() {
    adapterInfos.reset();
    allowedAdapterFormats.reset();
}

namespace {

// qsort comparator that orders modes by width, then height, then format, then refresh rate.
// 800x600 comes before 1024x768, and 1024x768 at 60 Hz before the same size and format at 75 Hz.
int compareModes(void const * a, void const * b) {
    auto const & x = *static_cast<D3DDISPLAYMODE const *>(a);
    auto const & y = *static_cast<D3DDISPLAYMODE const *>(b);
    if (x.Width != y.Width) return x.Width < y.Width ? -1 : 1;
    if (x.Height != y.Height) return x.Height < y.Height ? -1 : 1;
    if (x.Format != y.Format) return x.Format < y.Format ? -1 : 1;
    if (x.RefreshRate != y.RefreshRate) return x.RefreshRate < y.RefreshRate ? -1 : 1;
    return 0;
}

}  // namespace

HRESULT CD3DEnumerator::Enumerate() {
    if (!d3d) return E_FAIL;
    // Any previous result is discarded first, so calling Enumerate again rebuilds rather than
    // appends.
    clear();
    adapterInfos.reset(new (std::nothrow) COwningItemArray<D3DAdapterInfo>);
    allowedAdapterFormats.reset(new (std::nothrow) CItemArray(CItemArray::VALUES, sizeof(D3DFORMAT)));
    if (!adapterInfos || !allowedAdapterFormats) return E_OUTOFMEMORY;

    HRESULT hr;
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10}) {
        if (FAILED(hr = allowedAdapterFormats->add(&format))) return hr;
    }

    // Adapter ordinals are dense from 0, so an adapter's record keeps its ordinal even when an
    // earlier adapter is dropped.
    UINT const adapterCount = d3d->GetAdapterCount();
    for (UINT ordinal = 0; ordinal < adapterCount; ++ordinal) {
        std::unique_ptr<D3DAdapterInfo> adapterInfo(new (std::nothrow) D3DAdapterInfo);
        if (!adapterInfo) return E_OUTOFMEMORY;
        adapterInfo->adapterOrdinal = ordinal;
        d3d->GetAdapterIdentifier(ordinal, 0, &adapterInfo->adapterIdentifier);

        // The adapter formats that have at least one listed mode.
        CItemArray adapterFormats(CItemArray::VALUES, sizeof(D3DFORMAT));
        for (UINT f = 0; f < allowedAdapterFormats->count; ++f) {
            D3DFORMAT const format = valueAt<D3DFORMAT>(*allowedAdapterFormats, f);
            UINT const modeCount = d3d->GetAdapterModeCount(ordinal, format);
            for (UINT m = 0; m < modeCount; ++m) {
                D3DDISPLAYMODE mode;
                // A mode that cannot be read is skipped rather than failing the whole enumeration.
                if (FAILED(d3d->EnumAdapterModes(ordinal, format, m, &mode))) continue;
                // Modes below 640x480 by default, or with narrower colour channels than the
                // minimum, are kept neither as modes nor as evidence that their format is usable.
                if (mode.Width < appMinFullscreenWidth || mode.Height < appMinFullscreenHeight ||
                    ColorChannelBits(mode.Format) < appMinColorChannelBits)
                    continue;
                hr = adapterInfo->displayModes.add(&mode);
                // contains keeps adapterFormats free of duplicates, since many modes share one
                // format.
                if (SUCCEEDED(hr) && !adapterFormats.contains(&mode.Format)) hr = adapterFormats.add(&mode.Format);
                if (FAILED(hr)) return hr;
            }
        }
        if (adapterInfo->displayModes.count > 0)
            std::qsort(adapterInfo->displayModes.storage(), adapterInfo->displayModes.count,
                       sizeof(D3DDISPLAYMODE), compareModes);

        // The record is still owned by adapterInfo here, so a failure or a drop below frees it.
        if (FAILED(hr = EnumerateDevices(adapterInfo.get(), &adapterFormats))) return hr;
        // An adapter without device records is dropped.
        if (adapterInfo->deviceInfos.count > 0 && FAILED(hr = adapterInfos->add(std::move(adapterInfo)))) return hr;
    }
    return S_OK;
}

HRESULT CD3DEnumerator::EnumerateDevices(D3DAdapterInfo * adapterInfo, CItemArray * adapterFormats) {
    // Device types are tried in the order HAL, SW, REF. A type whose caps cannot be read is
    // skipped, not treated as an error.
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF}) {
        std::unique_ptr<D3DDeviceInfo> deviceInfo(new (std::nothrow) D3DDeviceInfo);
        if (!deviceInfo) return E_OUTOFMEMORY;
        deviceInfo->adapterOrdinal = adapterInfo->adapterOrdinal;
        deviceInfo->devType = type;
        // caps is filled before the combos are built because the vertex processing and present
        // interval lists read it.
        if (FAILED(d3d->GetDeviceCaps(adapterInfo->adapterOrdinal, type, &deviceInfo->caps))) continue;
        HRESULT hr = EnumerateDeviceCombos(deviceInfo.get(), adapterFormats);
        if (FAILED(hr)) return hr;
        // A device without combos is dropped.
        if (deviceInfo->deviceCombos.count > 0 && FAILED(hr = adapterInfo->deviceInfos.add(std::move(deviceInfo))))
            return hr;
    }
    return S_OK;
}

HRESULT CD3DEnumerator::EnumerateDeviceCombos(D3DDeviceInfo * deviceInfo, CItemArray * adapterFormats) {
    static D3DFORMAT const backBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                                  D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
    // Up to four adapter formats × six back-buffer formats × two modes, so at most 48 candidate
    // combos per device type.
    for (UINT f = 0; f < adapterFormats->count; ++f) {
        D3DFORMAT const adapterFormat = valueAt<D3DFORMAT>(*adapterFormats, f);
        for (D3DFORMAT backBufferFormat : backBufferFormats) {
            // This alpha check depends only on the back-buffer format, so it is made before any
            // device call.
            if (AlphaChannelBits(backBufferFormat) < appMinAlphaChannelBits) continue;
            for (bool windowed : {false, true}) {
                // The fullscreen pass is skipped when the app requires a window, and the windowed
                // pass when it requires full screen.
                if (!windowed && appRequiresWindowed) continue;
                if (windowed && appRequiresFullscreen) continue;
                if (FAILED(d3d->CheckDeviceType(deviceInfo->adapterOrdinal, deviceInfo->devType, adapterFormat,
                                                backBufferFormat, windowed)))
                    continue;
                std::unique_ptr<D3DDeviceCombo> combo(new (std::nothrow) D3DDeviceCombo);
                if (!combo) return E_OUTOFMEMORY;
                combo->adapterOrdinal = deviceInfo->adapterOrdinal;
                combo->devType = deviceInfo->devType;
                combo->adapterFormat = adapterFormat;
                combo->backBufferFormat = backBufferFormat;
                combo->isWindowed = windowed;

                HRESULT hr = S_OK;
                bool keep = true;
                // Without a depth buffer the depth-stencil list stays empty. That is allowed, and
                // it leaves the conflict list empty as well.
                if (appUsesDepthBuffer) {
                    hr = BuildDepthStencilFormatList(combo.get());
                    keep = SUCCEEDED(hr) && combo->depthStencilFormats.count > 0;
                }
                if (keep) {
                    hr = BuildMultiSampleTypeList(combo.get());
                    keep = SUCCEEDED(hr) && combo->multiSampleTypes.count > 0;
                }
                if (keep) {
                    hr = BuildConflictList(combo.get());
                    keep = SUCCEEDED(hr);
                }
                if (keep) {
                    hr = BuildVertexProcessingTypeList(deviceInfo, combo.get());
                    keep = SUCCEEDED(hr) && combo->vertexProcessingTypes.count > 0;
                }
                if (keep) {
                    hr = BuildPresentIntervalList(deviceInfo, combo.get());
                    keep = SUCCEEDED(hr);
                }
                // A dropped combo is freed by its unique_ptr. A failed hr from a Build step or
                // from this add ends the whole enumeration, while an empty list alone only drops
                // the combo.
                if (keep) hr = deviceInfo->deviceCombos.add(std::move(combo));
                if (FAILED(hr)) return hr;
            }
        }
    }
    return S_OK;
}

HRESULT CD3DEnumerator::BuildDepthStencilFormatList(D3DDeviceCombo * combo) {
    for (D3DFORMAT format :
         {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}) {
        if (DepthBits(format) < appMinDepthBits || StencilBits(format) < appMinStencilBits) continue;
        if (FAILED(d3d->CheckDeviceFormat(combo->adapterOrdinal, combo->devType, combo->adapterFormat,
                                          D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format)))
            continue;
        if (FAILED(d3d->CheckDepthStencilMatch(combo->adapterOrdinal, combo->devType, combo->adapterFormat,
                                               combo->backBufferFormat, format)))
            continue;
        HRESULT hr = combo->depthStencilFormats.add(&format);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CD3DEnumerator::BuildMultiSampleTypeList(D3DDeviceCombo * combo) {
    // Every type from none to 16 samples is tried, including the nonmaskable type.
    for (int type = D3DMULTISAMPLE_NONE; type <= static_cast<int>(D3DMULTISAMPLE_16_SAMPLES); ++type) {
        auto const msType = static_cast<D3DMULTISAMPLE_TYPE>(type);
        DWORD qualities = 0;
        if (FAILED(d3d->CheckDeviceMultiSampleType(combo->adapterOrdinal, combo->devType, combo->backBufferFormat,
                                                   combo->isWindowed, msType, &qualities)))
            continue;
        HRESULT hr = combo->multiSampleTypes.add(&msType);
        // Types and qualities are added in step, so index i of multiSampleQualities holds the
        // quality levels of the type at index i.
        if (SUCCEEDED(hr)) hr = combo->multiSampleQualities.add(&qualities);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Reads the two lists built before it. A pair is recorded when the depth-stencil format fails the
// multisample check that the back-buffer format passed.
HRESULT CD3DEnumerator::BuildConflictList(D3DDeviceCombo * combo) {
    for (UINT d = 0; d < combo->depthStencilFormats.count; ++d) {
        D3DFORMAT const dsFormat = valueAt<D3DFORMAT>(combo->depthStencilFormats, d);
        for (UINT m = 0; m < combo->multiSampleTypes.count; ++m) {
            D3DMULTISAMPLE_TYPE const msType = valueAt<D3DMULTISAMPLE_TYPE>(combo->multiSampleTypes, m);
            if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(combo->adapterOrdinal, combo->devType, dsFormat,
                                                          combo->isWindowed, msType, nullptr)))
                continue;
            DepthStencilMultisampleConflict conflict{dsFormat, msType};
            HRESULT hr = combo->conflicts.add(&conflict);
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}

HRESULT CD3DEnumerator::BuildVertexProcessingTypeList(D3DDeviceInfo * deviceInfo, D3DDeviceCombo * combo) {
    // Four slots hold the largest case: pure, hardware, mixed and software together.
    VertexProcessingType candidates[4];
    int n = 0;
    if (deviceInfo->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        // Candidates go in the order pure hardware, hardware, mixed, software. Without hardware
        // transform and lighting only software is tried.
        if (deviceInfo->caps.DevCaps & D3DDEVCAPS_PUREDEVICE) candidates[n++] = PURE_HARDWARE_VP;
        candidates[n++] = HARDWARE_VP;
        if (appUsesMixedVP) candidates[n++] = MIXED_VP;
    }
    candidates[n++] = SOFTWARE_VP;
    for (int i = 0; i < n; ++i) {
        // The callback sees each candidate with the combo's formats and can reject it. If it
        // rejects all of them the list is empty and the combo is dropped.
        if (confirmDeviceCallback &&
            !confirmDeviceCallback(&deviceInfo->caps, candidates[i], combo->adapterFormat, combo->backBufferFormat))
            continue;
        HRESULT hr = combo->vertexProcessingTypes.add(&candidates[i]);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CD3DEnumerator::BuildPresentIntervalList(D3DDeviceInfo * deviceInfo, D3DDeviceCombo * combo) {
    static UINT const intervals[] = {static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE), D3DPRESENT_INTERVAL_DEFAULT,
                                     D3DPRESENT_INTERVAL_ONE,   D3DPRESENT_INTERVAL_TWO,
                                     D3DPRESENT_INTERVAL_THREE, D3DPRESENT_INTERVAL_FOUR};
    for (UINT interval : intervals) {
        // In a window the intervals two to four are left out whatever the caps say.
        if (combo->isWindowed && (interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
                                  interval == D3DPRESENT_INTERVAL_FOUR))
            continue;
        // The default interval is always kept. Each other interval needs its bit in the caps, and
        // that includes immediate.
        if (interval != D3DPRESENT_INTERVAL_DEFAULT && !(deviceInfo->caps.PresentationIntervals & interval))
            continue;
        HRESULT hr = combo->presentIntervals.add(&interval);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}
