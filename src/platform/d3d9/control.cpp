// The tests' handles on devices and surfaces.
#include "d3d9/device.h"
#include "d3d9/hooks.h"
#include "platform/testing/d3d9.h"

#include <cstring>

namespace platform {
namespace testing {
namespace d3d9 {

// These handles ignore a device the front did not make (deviceOf gives null), and the counters
// answer 0 for it.
void loseDevice(IDirect3DDevice9 * device) {
    if (auto * d = platform::d3d9::deviceOf(device)) d->lose();
}

void makeDeviceResettable(IDirect3DDevice9 * device) {
    if (auto * d = platform::d3d9::deviceOf(device)) d->makeResettable();
}

size_t liveObjectCount(IDirect3DDevice9 * device) {
    auto * d = platform::d3d9::deviceOf(device);
    return d ? d->liveObjectCount() : 0;
}

size_t resetBlockingObjectCount(IDirect3DDevice9 * device) {
    auto * d = platform::d3d9::deviceOf(device);
    return d ? d->resetBlockingObjectCount() : 0;
}

UINT64 managedVideoBytes(IDirect3DDevice9 * device) {
    auto * d = platform::d3d9::deviceOf(device);
    return d ? d->managedVideoBytes() : 0;
}

// Reads the pixel at y times pitch plus 4x bytes: with pitch 256, pixel (3, 2) is at byte 524.
// Outside the surface or without memory it answers 0, which is also a legal pixel value.
DWORD SurfaceMemory::pixel32(UINT x, UINT y) const {
    DWORD value = 0;
    if (bits && x < width && y < height) std::memcpy(&value, bits + static_cast<size_t>(y) * pitch + x * 4, 4);
    return value;
}

// Reads the 16-bit pixel at y times pitch plus 2x bytes, with the same 0 outside the surface or
// without memory.
WORD SurfaceMemory::pixel16(UINT x, UINT y) const {
    WORD value = 0;
    if (bits && x < width && y < height) std::memcpy(&value, bits + static_cast<size_t>(y) * pitch + x * 2, 2);
    return value;
}

// An interface not from this front gives an empty SurfaceMemory. Otherwise the backend reads back
// first, so what was rendered outside the surface's memory lands there before the pointer is
// handed out.
SurfaceMemory surfaceMemory(IDirect3DSurface9 * surface) {
    SurfaceMemory memory;
    auto * s = dynamic_cast<platform::d3d9::Surface *>(surface);
    if (!s) return memory;
    s->owner()->backend().readback(*s);
    memory.bits = s->bits();
    memory.pitch = static_cast<INT>(s->pitch());
    memory.width = s->desc().Width;
    memory.height = s->desc().Height;
    memory.format = s->desc().Format;
    return memory;
}

CursorState cursorState(IDirect3DDevice9 * device) {
    auto * d = platform::d3d9::deviceOf(device);
    return d ? d->cursor() : CursorState();
}

void resetAll() {
    resetAdapters();
    setBackendChoice(BackendChoice::Automatic);
    platform::d3d9::resetFrameLog();
    clearFailures();
    setClientSizeSource(nullptr);
    setDiscardFill(false);
    setShaderGlslEdit(nullptr);
}

}  // namespace d3d9
}  // namespace testing
}  // namespace platform
