#pragma once
// What the device front tells the part that really renders. The front checks
// arguments, keeps state, reference counts, lost-device rules and scripted
// failures, and keeps every resource's memory; a backend turns clears, draws,
// copies and presents into pixels. The reference backend works on that memory
// alone; the OpenGL backend renders through EGL and reads back on demand.
#include "d3d9/device_state.h"
#include "platform/testing/d3d9.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace d3d9 {

class Surface;
class Texture;
class CubeTexture;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
class BufferMemory;
template <class Interface>
class Shader;
typedef Shader<IDirect3DVertexShader9> VertexShader;
typedef Shader<IDirect3DPixelShader9> PixelShader;

// The data a backend keeps for one resource of the front (a GL texture or
// buffer); it dies with the resource.
class BackendObject {
public:
    virtual ~BackendObject() = default;
};

struct ClearArea {
    LONG left, top, right, bottom;
    bool empty() const { return right <= left || bottom <= top; }
};

struct ClearCall {
    Surface * const * targets;   // kMaxRenderTargets entries, null where unbound
    UINT targetCount;
    Surface * depthStencil;      // null when none is bound
    std::vector<ClearArea> areas;   // already inside the viewport (and scissor)
    DWORD flags;
    D3DCOLOR color;
    float z;
    DWORD stencil;
};

// What a draw reads of one stream its declaration uses.
struct StreamRead {
    BYTE const * bytes = nullptr;   // the stream's start: the buffer's memory at its offset, or user memory
    UINT64 available = 0;           // bytes from there the draw may read: to the buffer's end, or what user memory holds
    UINT stride = 0;
};

// One checked draw with the state of its moment.
struct DrawCall {
    D3DPRIMITIVETYPE primitiveType;
    UINT primitiveCount;
    UINT vertexCount;            // vertices (indices when indexed) the primitives use
    bool indexed;
    INT baseVertex;              // added to every index; the first vertex of an unindexed draw
    UINT startIndex;
    UINT firstVertex, endVertex; // vertex numbers reached, end exclusive, base included
    // DrawPrimitiveUP and DrawIndexedPrimitiveUP: stream 0 and the indices come from here.
    BYTE const * userVertices;
    UINT userStride;
    void const * userIndices;
    D3DFORMAT indexFormat;
    VertexDeclaration const * declaration;
    DeviceState const & state;
    Surface * const * targets;
    UINT targetCount;
    Surface * depthStencil;
    // As the application gave them (0 for unindexed draws).
    UINT minVertexIndex = 0, numVertices = 0;
    // The first index drawn, in user memory or the index buffer's; null when unindexed.
    BYTE const * indices = nullptr;
    // The streams the declaration uses (VertexDeclaration::streams()).
    StreamRead streams[kStreams];
};

// A shader object's program for the OpenGL backend: GLSL 330 with vertex
// inputs at attributeLocation(usage, index) (gl_fixed_function.h), the
// constant registers as `uniform vec4 VSConstants[N]` / `PSConstants[N]`,
// and each sampler uniform named with the texture unit (sN) it reads.
struct ShaderCode {
    std::string glsl;
    std::vector<std::pair<std::string, UINT>> samplers;
};
// A shader object's code: Shader::code() (resources.h).

// What a window shows: the presented back buffer, top row first, X8R8G8B8.
struct PresentedImage {
    UINT width = 0;
    UINT height = 0;
    std::vector<DWORD> pixels;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual testing::d3d9::BackendKind kind() const = 0;
    // The largest width and height of a surface it renders to or keeps
    // (the adapter description may ask for less).
    virtual UINT maxSurfaceSize() { return 0xFFFFFFFFu; }

    // Resources. created: the resource exists with its memory (a texture
    // with every level; swap-chain surfaces again after each reset), so the
    // backend can make its object now and keep it with setBackendObject.
    // Surfaces that are texture levels are not announced: their texture is.
    // destroyed: the resource is about to go, its memory and backend object
    // still there; it comes for every resource, announced or not (one
    // refused for want of video memory never was).
    virtual void created(Surface &) {}
    virtual void created(Texture &) {}
    virtual void created(CubeTexture &) {}
    virtual void created(VertexBuffer &) {}
    virtual void created(IndexBuffer &) {}
    virtual void created(VertexDeclaration &) {}
    // A shader's code (Shader::code) is checked as the shader is made: a
    // failure refuses the creation, with the backend's reason in `refusal`.
    virtual HRESULT created(VertexShader &, std::string & /*refusal*/) { return D3D_OK; }
    virtual HRESULT created(PixelShader &, std::string & /*refusal*/) { return D3D_OK; }
    virtual void destroyed(Counted &) {}
    // A managed texture or buffer gave back its share of video memory: drop
    // what is kept for it there. A draw that reads it later makes it again
    // from the resource's memory; when there was no room to keep it, the
    // front says evicted again right after that draw.
    virtual void evicted(Counted &) {}
    // updated says what a lock wrote: a surface area, or a byte range of a
    // vertex or index buffer with the lock's flags (D3DLOCK_DISCARD: the rest
    // need not be kept; D3DLOCK_NOOVERWRITE: no draw waiting reads the range).
    virtual void updated(Surface &, RECT const &) {}
    virtual void updated(Counted &, BufferMemory const &, UINT, UINT, DWORD) {}
    // Before a lock or copy reads a surface's memory: bring back what was rendered.
    virtual void readback(Surface &) {}

    virtual HRESULT clear(ClearCall const & call) = 0;
    virtual HRESULT draw(DrawCall const & call) = 0;
    // Ends the frame; window: where it is shown (null: the device window or nowhere).
    virtual HRESULT present(Surface & backBuffer, HWND window) = 0;

    // Copies, already checked.
    virtual HRESULT getRenderTargetData(Surface & from, Surface & to) = 0;
    virtual HRESULT updateSurface(Surface & from, RECT const & area, Surface & to, POINT point) = 0;
    virtual HRESULT stretchRect(Surface & from, RECT const & fromRect, Surface & to, RECT const & toRect,
                                D3DTEXTUREFILTERTYPE filter) = 0;

    // The device was lost; it was reset (swap chain made again).
    virtual void lost() {}
    virtual void reset() {}
};

// The memory work of the reference backend, which others use for copies of
// memory-only surfaces.
namespace memory {
void fill(Surface & surface, ClearArea area, D3DCOLOR color);
void fillDepth(Surface & surface, ClearArea area, bool depth, float z, bool stencil, DWORD s);
// Same formats; whole blocks for DXT.
void copyRect(Surface & from, RECT const & fromRect, Surface & to, POINT toPoint);
// Nearest texel: the copy keeps the format, only the size changes.
void stretch(Surface & from, RECT const & fromRect, Surface & to, RECT const & toRect);
// What a window shows of a back buffer's memory (black where its format has no colours).
PresentedImage presentedImage(Surface & backBuffer);
}  // namespace memory

std::unique_ptr<Backend> makeReferenceBackend();
// Null (with the reason) when EGL cannot give an OpenGL 3.3 core context.
std::unique_ptr<Backend> makeOpenGLBackend(std::string & whyNot);
// The backend a new device gets: the testing choice, else
// PLATFORM_D3D9_BACKEND, else the reference backend under test and OpenGL
// where it can be had; a fallback writes one console line saying why.
std::unique_ptr<Backend> chooseBackend();
// The kind of backend chooseBackend goes for (before any fallback).
testing::d3d9::BackendKind wantedBackend();

// A line on the process console (standard error when there is none).
void consoleLine(std::string const & text);

// Where a presented frame goes when it has a window to go to: the desktop
// window of the calling thread's windows; empty headless, where Present only
// ends the frame.
typedef std::function<void(HWND window, PresentedImage const & image)> WindowPresenter;
WindowPresenter const & windowPresenter();

}  // namespace d3d9
}  // namespace platform
