#pragma once
// Test control of the Direct3D 9 reference device: the adapter description
// behind Direct3DCreate9, the frame log of state changes and draws, scripted
// failures and lost devices, and a look at resource memory.
#include "platform/testing/under_test.h"
#include <d3d9.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace testing {
namespace d3d9 {

// ---------------------------------------------------------------- adapters

// A multisample type beyond D3DMULTISAMPLE_NONE and the surface formats that
// support it (empty: every back-buffer, render-target and depth format).
struct MultiSampleSupport {
    D3DMULTISAMPLE_TYPE type = D3DMULTISAMPLE_NONE;
    DWORD qualityLevels = 1;
    std::vector<D3DFORMAT> formats;
};

// One device type on an adapter. DeviceType and AdapterOrdinal of the caps
// are filled in when they are reported.
struct DeviceDescription {
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    D3DCAPS9 caps{};
};

struct AdapterDescription {
    std::string driver;
    std::string description;
    std::string deviceName;
    DWORD vendorId = 0;
    DWORD deviceId = 0;
    DWORD subSysId = 0;
    DWORD revision = 0;
    DWORD whqlLevel = 1;
    LARGE_INTEGER driverVersion{};
    GUID deviceIdentifier{};
    HMONITOR monitor = nullptr;
    // The mode of the desktop, reported while no fullscreen device owns the adapter.
    D3DDISPLAYMODE desktopMode{};
    // Every display mode, all formats together.
    std::vector<D3DDISPLAYMODE> modes;
    std::vector<DeviceDescription> devices;
    // Formats usable as back buffers (a back buffer also needs a display
    // format of the same colour layout, alpha aside).
    std::vector<D3DFORMAT> backBufferFormats;
    std::vector<D3DFORMAT> depthStencilFormats;
    std::vector<D3DFORMAT> textureFormats;
    std::vector<D3DFORMAT> renderTargetFormats;
    // Render-target formats that blend after the pixel shader.
    std::vector<D3DFORMAT> blendableFormats;
    std::vector<MultiSampleSupport> multiSampleTypes;
    bool windowedRendering = true;
    UINT64 videoMemoryBytes = 256ull << 20;
};

// Hardware caps of a common card with vertex and pixel shaders 2.0.
D3DCAPS9 defaultCaps();
// One hardware adapter: modes 640x480 to 1920x1080 at 60 Hz in X8R8G8B8 and
// R5G6B5, D24S8/D24X8/D16 depth, a X8R8G8B8 1024x768 desktop.
AdapterDescription defaultAdapter();
// Direct3D objects created from now on see these adapters.
void setAdapters(std::vector<AdapterDescription> adapters);
std::vector<AdapterDescription> const & adapters();
// Back to the built-in default adapter.
void resetAdapters();

// The client size of a window: a windowed back buffer of size 0 takes it.
// An empty function restores the default: the window's client rectangle
// (640 x 480 for a handle that is no window).
void setClientSizeSource(std::function<SIZE(HWND)> source);
SIZE clientSizeOf(HWND window);

// ---------------------------------------------------------------- frame log

// The copied vertices of one stream of a draw.
struct StreamData {
    UINT stream = 0;
    UINT stride = 0;
    // Vertex number (within the stream's vertices) of the first copied vertex.
    INT firstVertex = 0;
    std::vector<BYTE> bytes;

    UINT vertexCount() const { return stride ? static_cast<UINT>(bytes.size() / stride) : 0; }
    // The vertex with this number, or null when it was not part of the draw.
    BYTE const * vertex(INT vertexNumber) const;
    // A float of a vertex at a byte offset (a position, a texture coordinate).
    float floatAt(INT vertexNumber, UINT byteOffset) const;
    DWORD dwordAt(INT vertexNumber, UINT byteOffset) const;
};

// An effect parameter value at the time of a draw, as the effect stores it.
struct EffectParameterValue {
    std::string name;
    std::string semantic;
    std::vector<BYTE> bytes;
};

// The effect pass that was open during a draw.
struct EffectSnapshot {
    void const * effect = nullptr;
    std::string technique;
    UINT pass = 0;
    std::vector<EffectParameterValue> parameters;

    EffectParameterValue const * find(std::string const & name) const;
};

struct DrawData {
    D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLELIST;
    UINT primitiveCount = 0;
    UINT vertexCount = 0;   // vertices the primitives use (indices for indexed draws)
    bool indexed = false;
    bool userPointer = false;
    UINT startVertex = 0;   // DrawPrimitive
    INT baseVertexIndex = 0;   // DrawIndexedPrimitive
    UINT minVertexIndex = 0;
    UINT numVertices = 0;
    UINT startIndex = 0;
    DWORD fvf = 0;   // 0 when a vertex declaration was used
    std::vector<D3DVERTEXELEMENT9> elements;   // the layout drawn, without the end marker
    std::vector<StreamData> streams;
    D3DFORMAT indexFormat = D3DFMT_UNKNOWN;
    std::vector<UINT> indices;   // the indices drawn, widened
    IDirect3DBaseTexture9 * textures[8] = {};
    IDirect3DVertexShader9 * vertexShader = nullptr;
    IDirect3DPixelShader9 * pixelShader = nullptr;
    std::vector<DWORD> renderStates;   // indexed by D3DRENDERSTATETYPE
    std::shared_ptr<EffectSnapshot const> effect;   // null outside an effect pass

    StreamData const * stream(UINT number) const;
    // The vertex that the n-th vertex of the primitives refers to in a
    // stream (through the index for indexed draws); null if not copied.
    BYTE const * vertexOf(UINT n, UINT streamNumber = 0) const;
};

struct CallRecord {
    IDirect3DDevice9 * device = nullptr;
    std::string call;   // the method name, "SetRenderState", "DrawIndexedPrimitive", ...
    HRESULT result = S_OK;
    // Integer arguments in call order: states, values, counts, flags, and
    // objects as their addresses (see objectArg).
    std::vector<int64_t> args;
    // Float arguments: matrices (16 floats), viewport depth range, clear depth, constants.
    std::vector<float> values;
    std::shared_ptr<DrawData const> draw;   // draw calls only
    // Pixel data where a call carries an image (SetCursorProperties); the
    // UTF-8 text of a D3DX font's DrawText.
    std::vector<BYTE> bytes;
};

struct Frame {
    std::vector<CallRecord> calls;

    std::vector<CallRecord const *> find(std::string const & call) const;
    size_t count(std::string const & call) const;
};

inline int64_t objectArg(void const * object) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(object));
}

// Frames closed by Present, oldest first (the most recent 256 are kept).
std::vector<Frame> const & frames();
// Calls since the last Present.
Frame const & currentFrame();
// The frame closed by the last Present (an empty frame when there is none).
Frame const & lastFrame();
// Frames presented since the log was last cleared.
UINT64 presentedFrames();
void clearFrameLog();
// Recording is on by default; benchmarks switch it off.
void setFrameLogEnabled(bool enabled);
bool frameLogEnabled();

// ---------------------------------------------------------------- scripting

enum class Call {
    Direct3DCreate9,
    CreateDevice,
    CreateTexture,
    CreateCubeTexture,
    CreateVertexBuffer,
    CreateIndexBuffer,
    CreateRenderTarget,
    CreateDepthStencilSurface,
    CreateOffscreenPlainSurface,
    CreateVertexDeclaration,
    CreateStateBlock,
    TestCooperativeLevel,
    Reset,
    Present
};

// The call fails with `result` `times` times, after `after` further calls
// went through. A failed creation returns no object. D3DERR_DEVICELOST from
// Present or TestCooperativeLevel also loses the device; D3DERR_DEVICENOTRESET
// leaves it waiting for Reset. A failed Reset leaves it waiting for Reset too.
void failCall(Call call, HRESULT result, int times = 1, int after = 0);
void clearFailures();

// Loses the device: Present and TestCooperativeLevel report D3DERR_DEVICELOST
// and Reset fails with it, until the device is made resettable.
void loseDevice(IDirect3DDevice9 * device);
// A lost device can now be reset: TestCooperativeLevel reports
// D3DERR_DEVICENOTRESET until Reset succeeds.
void makeDeviceResettable(IDirect3DDevice9 * device);

// Objects of the device that the application still holds a reference to.
size_t liveObjectCount(IDirect3DDevice9 * device);
// Of those, the ones that keep Reset from succeeding (default-pool
// resources, render targets, depth stencils, state blocks).
size_t resetBlockingObjectCount(IDirect3DDevice9 * device);

// The memory behind a surface, lockable or not.
struct SurfaceMemory {
    BYTE * bits = nullptr;
    INT pitch = 0;
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;

    DWORD pixel32(UINT x, UINT y) const;
    WORD pixel16(UINT x, UINT y) const;
};
SurfaceMemory surfaceMemory(IDirect3DSurface9 * surface);

struct CursorState {
    bool visible = false;
    int x = 0;
    int y = 0;
    UINT hotSpotX = 0;
    UINT hotSpotY = 0;
    UINT width = 0;
    UINT height = 0;
    std::vector<DWORD> pixels;   // A8R8G8B8, row by row
};
CursorState cursorState(IDirect3DDevice9 * device);

// Adapters, frame log, failures and the client-size source back to their defaults.
void resetAll();

}  // namespace d3d9
}  // namespace testing
}  // namespace platform
