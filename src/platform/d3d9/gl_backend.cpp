// The OpenGL backend: an OpenGL 3.3 core context per device through EGL
// (surfaceless: no window or display needed), libepoxy as the function
// loader. Surfaces keep their memory in the front; GL holds the copy that
// draws read, uploaded when a lock ends and read back when memory is asked for.
#include "d3d9/backend.h"
#include "d3d9/formats.h"
#include "d3d9/gl_fixed_function.h"
#include "d3d9/resources.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <unordered_map>

namespace platform {
namespace d3d9 {

namespace {

// ---------------------------------------------------------------- formats

struct GlFormat {
    GLenum internal = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool compressed = false;
    bool depth = false;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    // Bits readback sets: the unused alpha of X formats reads as opaque.
    DWORD opaqueBits = 0;
};

GlFormat glFormat(D3DFORMAT format) {
    GlFormat f;
    auto swizzle = [&f](GLint r, GLint g, GLint b, GLint a) {
        f.swizzle[0] = r;
        f.swizzle[1] = g;
        f.swizzle[2] = b;
        f.swizzle[3] = a;
    };
    switch (format) {
    case D3DFMT_A8R8G8B8: f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; break;
    case D3DFMT_X8R8G8B8:
        f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        f.opaqueBits = 0xFF000000u;
        break;
    case D3DFMT_A8B8G8R8: f = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}; break;
    case D3DFMT_X8B8G8R8:
        f = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        f.opaqueBits = 0xFF000000u;
        break;
    case D3DFMT_R5G6B5: f = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; break;
    case D3DFMT_A1R5G5B5: f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; break;
    case D3DFMT_X1R5G5B5:
        f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        f.opaqueBits = 0x8000;
        break;
    case D3DFMT_A4R4G4B4: f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; break;
    case D3DFMT_X4R4G4B4:
        f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        f.opaqueBits = 0xF000;
        break;
    case D3DFMT_L8:
        f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
        break;
    case D3DFMT_A8:
        f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        swizzle(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        break;
    case D3DFMT_A8L8:
        f = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
        swizzle(GL_RED, GL_RED, GL_RED, GL_GREEN);
        break;
    case D3DFMT_R32F:
        f = {GL_R32F, GL_RED, GL_FLOAT};
        swizzle(GL_RED, GL_ONE, GL_ONE, GL_ONE);
        break;
    case D3DFMT_A16B16G16R16F: f = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT}; break;
    case D3DFMT_V8U8: f = {GL_RG8_SNORM, GL_RG, GL_BYTE}; break;
    case D3DFMT_DXT1: f = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0}; f.compressed = true; break;
    case D3DFMT_DXT2: case D3DFMT_DXT3: f = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0}; f.compressed = true; break;
    case D3DFMT_DXT4: case D3DFMT_DXT5: f = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0}; f.compressed = true; break;
    case D3DFMT_D16: case D3DFMT_D16_LOCKABLE: f = {GL_DEPTH_COMPONENT16, 0, 0}; f.depth = true; break;
    case D3DFMT_D32: f = {GL_DEPTH_COMPONENT32, 0, 0}; f.depth = true; break;
    case D3DFMT_D32F_LOCKABLE: f = {GL_DEPTH_COMPONENT32F, 0, 0}; f.depth = true; break;
    case D3DFMT_D24FS8: f = {GL_DEPTH32F_STENCIL8, 0, 0}; f.depth = true; break;
    case D3DFMT_D24S8: case D3DFMT_D24X8: case D3DFMT_D24X4S4: case D3DFMT_D15S1:
        f = {GL_DEPTH24_STENCIL8, 0, 0};
        f.depth = true;
        break;
    default: break;
    }
    return f;
}

GLenum compareFunction(DWORD d3d) { return d3d >= 1 && d3d <= 8 ? GL_NEVER + (d3d - 1) : GL_ALWAYS; }

GLenum blendFactor(DWORD d3d, bool alpha) {
    switch (d3d) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return alpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return alpha ? GL_DST_ALPHA : GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return alpha ? GL_ONE_MINUS_DST_ALPHA : GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return alpha ? GL_CONSTANT_ALPHA : GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return alpha ? GL_ONE_MINUS_CONSTANT_ALPHA : GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

GLenum blendEquation(DWORD d3d) {
    switch (d3d) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum stencilOperation(DWORD d3d) {
    switch (d3d) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum addressMode(DWORD d3d) {
    switch (d3d) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: case D3DTADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

GLenum primitiveMode(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

struct AttributeFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

AttributeFormat attributeFormat(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_FLOAT16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT16_4: return {4, GL_HALF_FLOAT, GL_FALSE};
    default: return {0, 0, GL_FALSE};
    }
}

float asFloat(DWORD bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void colorOf(D3DCOLOR c, float out[4]) {
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

D3DMATRIX multiply(D3DMATRIX const & a, D3DMATRIX const & b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

char const * errorName(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "GL error";
    }
}

// ---------------------------------------------------------------- EGL

struct EglDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string whyNot;
};

// One display for the process, initialised on first use and kept.
EglDisplay const & eglDisplay() {
    static EglDisplay const * instance = [] {
        auto * d = new EglDisplay;
        char const * clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (clientExtensions && std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless"))
            d->display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d->display == EGL_NO_DISPLAY) d->display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0, minor = 0;
        if (d->display == EGL_NO_DISPLAY || !eglInitialize(d->display, &major, &minor)) {
            d->display = EGL_NO_DISPLAY;
            d->whyNot = "EGL has no display (libEGL or a Mesa driver is missing)";
        } else if (!epoxy_has_egl_extension(d->display, "EGL_KHR_surfaceless_context")) {
            d->whyNot = "EGL cannot make a context current without a surface";
        }
        return d;
    }();
    return *instance;
}

}  // namespace

// The context of one device and everything GL-side it shares.
class GlContext {
public:
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint vertexArray = 0;
    GLuint streamVertices = 0, streamIndices = 0;   // user-pointer draws
    GLuint readFramebuffer = 0;
    // A buffer went: vertex attributes that named it name nothing now.
    bool buffersDeleted = false;
    std::map<std::array<GLuint, 6>, GLuint> framebuffers;   // colour textures/levels and depth -> FBO

    ~GlContext() {
        if (context == EGL_NO_CONTEXT) return;
        makeCurrent();
        for (auto & entry : framebuffers) glDeleteFramebuffers(1, &entry.second);
        if (readFramebuffer) glDeleteFramebuffers(1, &readFramebuffer);
        if (streamVertices) glDeleteBuffers(1, &streamVertices);
        if (streamIndices) glDeleteBuffers(1, &streamIndices);
        if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
    }

    void makeCurrent() {
        if (eglGetCurrentContext() != context) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    }

    // Framebuffers that use a texture or renderbuffer name go with it.
    void forget(GLuint name, bool renderbuffer) {
        for (auto it = framebuffers.begin(); it != framebuffers.end();) {
            bool uses = renderbuffer ? it->first[5] == name
                                     : (it->first[0] == name || it->first[2] == name);
            if (uses) {
                glDeleteFramebuffers(1, &it->second);
                it = framebuffers.erase(it);
            } else {
                ++it;
            }
        }
    }
};

namespace {

// A texture of the front (with its levels and faces), or a render target
// surface that is not a texture level.
class GlTexture final : public BackendObject {
public:
    GlTexture(std::shared_ptr<GlContext> context, GLenum target, GlFormat const & format, UINT levels)
        : context_(std::move(context)), target(target), format(format), levels(levels),
          gpuNewer(static_cast<size_t>(levels) * (target == GL_TEXTURE_CUBE_MAP ? 6 : 1), 0) {
        glGenTextures(1, &name);
    }
    ~GlTexture() override {
        context_->makeCurrent();
        context_->forget(name, false);
        glDeleteTextures(1, &name);
    }

    std::shared_ptr<GlContext> context_;
    GLuint name = 0;
    GLenum target;
    GlFormat format;
    UINT levels;
    std::vector<uint8_t> gpuNewer;   // per face and level: rendered since memory was last brought up to date
    // Sampler state last given to GL.
    std::array<DWORD, kSamplerStates> sampler{};
    bool samplerSet = false;
};

class GlRenderbuffer final : public BackendObject {
public:
    GlRenderbuffer(std::shared_ptr<GlContext> context, bool stencil) : context_(std::move(context)), stencil(stencil) {
        glGenRenderbuffers(1, &name);
    }
    ~GlRenderbuffer() override {
        context_->makeCurrent();
        context_->forget(name, true);
        glDeleteRenderbuffers(1, &name);
    }
    std::shared_ptr<GlContext> context_;
    bool stencil;
    GLuint name = 0;
};

class GlBuffer final : public BackendObject {
public:
    GlBuffer(std::shared_ptr<GlContext> context, GLsizeiptr size) : context_(std::move(context)), size(size) {
        glGenBuffers(1, &name);
    }
    ~GlBuffer() override {
        context_->makeCurrent();
        glDeleteBuffers(1, &name);
        context_->buffersDeleted = true;
    }
    std::shared_ptr<GlContext> context_;
    GLuint name = 0;
    GLsizeiptr size;
};

// Where a surface lives in GL.
struct Storage {
    GlTexture * texture = nullptr;
    GLenum imageTarget = GL_TEXTURE_2D;   // the cube face for cube levels
    GLint level = 0;
    size_t slot = 0;   // index into gpuNewer
    GlRenderbuffer * renderbuffer = nullptr;
    bool exists() const { return texture || renderbuffer; }
};

struct Attribute {
    GLuint location;
    GLuint buffer;
    GLsizei stride;
    GLintptr offset;
    BYTE type;
    bool operator==(Attribute const & o) const {
        return location == o.location && buffer == o.buffer && stride == o.stride && offset == o.offset && type == o.type;
    }
};

struct Program {
    GLuint name = 0;
    GLint worldViewProj = -1, worldView = -1, viewport = -1, halfPixel = -1, texMatrix = -1, ambient = -1,
          material = -1, fog = -1, tfactor = -1, stageConstant = -1, fogColor = -1, alphaRef = -1;
    GLint samplers[kStages];
    // Compiled shaders: the register files.
    GLint vsConstants = -1, psConstants = -1;
    GLint vsCount = 0, psCount = 0;
};

class OpenGLBackend final : public Backend {
public:
    explicit OpenGLBackend(std::shared_ptr<GlContext> context) : context_(std::move(context)) {}

    ~OpenGLBackend() override {
        context_->makeCurrent();
        for (auto & entry : programs_) glDeleteProgram(entry.second.name);
        for (auto & entry : shaderPrograms_) glDeleteProgram(entry.second.program.name);
    }

    testing::d3d9::BackendKind kind() const override { return testing::d3d9::BackendKind::OpenGL; }

    void updated(Surface & surface, RECT const & area) override {
        Storage storage = storageOf(surface, false);
        if (!storage.texture) return;
        context_->makeCurrent();
        upload(surface, storage, area);
        storage.texture->gpuNewer[storage.slot] = 0;
        check("uploading a texture");
    }

    void updated(Counted & object, BufferMemory const & memory, UINT offset, UINT size, DWORD flags) override {
        auto * buffer = static_cast<GlBuffer *>(object.backendObject());
        if (!buffer) return;   // made with all its bytes when first drawn
        context_->makeCurrent();
        glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
        BYTE const * bytes = memory.bytes().data() + offset;
        void * mapped = nullptr;
        if (flags & D3DLOCK_DISCARD) {
            // Orphaned: draws still queued keep the old storage, nobody waits.
            glBufferData(GL_ARRAY_BUFFER, buffer->size, nullptr, GL_DYNAMIC_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, offset, size, bytes);
        } else if ((flags & D3DLOCK_NOOVERWRITE) &&
                   (mapped = glMapBufferRange(GL_ARRAY_BUFFER, offset, size,
                                              GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                                  GL_MAP_INVALIDATE_RANGE_BIT)) != nullptr) {
            // The caller promised no queued draw reads these bytes.
            std::memcpy(mapped, bytes, size);
            glUnmapBuffer(GL_ARRAY_BUFFER);
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, offset, size, bytes);
        }
        check("uploading a buffer");
    }

    void readback(Surface & surface) override {
        Storage storage = storageOf(surface, false);
        if (!storage.texture || !storage.texture->gpuNewer[storage.slot]) return;
        context_->makeCurrent();
        storage.texture->gpuNewer[storage.slot] = 0;
        if (!bindRead(storage)) return;
        GlFormat const & f = storage.texture->format;
        UINT bytes = formatInfo(surface.desc().Format).blockBytes;
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(surface.pitch() / bytes));
        glReadPixels(0, 0, static_cast<GLsizei>(surface.desc().Width), static_cast<GLsizei>(surface.desc().Height),
                     f.format, f.type, surface.bits());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        if (f.opaqueBits) {
            for (UINT y = 0; y < surface.desc().Height; ++y) {
                BYTE * row = surface.bits() + static_cast<size_t>(y) * surface.pitch();
                for (UINT x = 0; x < surface.desc().Width; ++x) {
                    if (bytes == 4) reinterpret_cast<DWORD *>(row)[x] |= f.opaqueBits;
                    else reinterpret_cast<WORD *>(row)[x] |= static_cast<WORD>(f.opaqueBits);
                }
            }
        }
        check("reading back a render target");
    }

    HRESULT clear(ClearCall const & call) override {
        context_->makeCurrent();
        HRESULT hr = bindTargets(call.targets, call.targetCount, call.depthStencil);
        if (FAILED(hr)) return hr;
        GLbitfield mask = 0;
        if (call.flags & D3DCLEAR_TARGET) {
            float c[4];
            colorOf(call.color, c);
            glClearColor(c[0], c[1], c[2], c[3]);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if ((call.flags & D3DCLEAR_ZBUFFER) && call.depthStencil) {
            glClearDepth(call.z);
            glDepthMask(GL_TRUE);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if ((call.flags & D3DCLEAR_STENCIL) && call.depthStencil) {
            glClearStencil(static_cast<GLint>(call.stencil));
            glStencilMask(0xFF);
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        glEnable(GL_SCISSOR_TEST);
        for (ClearArea const & a : call.areas) {
            glScissor(a.left, a.top, a.right - a.left, a.bottom - a.top);
            glClear(mask);
        }
        markRendered(call.targets, call.targetCount, (call.flags & D3DCLEAR_TARGET) != 0);
        return check("clearing");
    }

    HRESULT draw(DrawCall const & call) override;

    HRESULT present(Surface & backBuffer, HWND window) override {
        context_->makeCurrent();
        WindowPresenter const & presenter = windowPresenter();
        if (!presenter || !window) {
            glFlush();
            return check("presenting");
        }
        readback(backBuffer);
        PresentedImage image;
        image.width = backBuffer.desc().Width;
        image.height = backBuffer.desc().Height;
        image.pixels.resize(static_cast<size_t>(image.width) * image.height);
        if (formatInfo(backBuffer.desc().Format).blockBytes == 4) {
            for (UINT y = 0; y < image.height; ++y)
                std::memcpy(&image.pixels[static_cast<size_t>(y) * image.width],
                            backBuffer.bits() + static_cast<size_t>(y) * backBuffer.pitch(), image.width * 4);
            for (DWORD & p : image.pixels) p |= 0xFF000000u;
        }
        presenter(window, image);
        return check("presenting");
    }

    HRESULT getRenderTargetData(Surface & from, Surface & to) override {
        readback(from);
        memory::copyRect(from, RECT{0, 0, static_cast<LONG>(from.desc().Width), static_cast<LONG>(from.desc().Height)},
                         to, POINT{0, 0});
        return D3D_OK;
    }

    HRESULT updateSurface(Surface & from, RECT const & area, Surface & to, POINT point) override {
        readback(to);
        memory::copyRect(from, area, to, point);
        updated(to, RECT{point.x, point.y, point.x + (area.right - area.left), point.y + (area.bottom - area.top)});
        return D3D_OK;
    }

    HRESULT stretchRect(Surface & from, RECT const & fromRect, Surface & to, RECT const & toRect,
                        D3DTEXTUREFILTERTYPE filter) override {
        context_->makeCurrent();
        Storage source = storageOf(from, true), dest = storageOf(to, true);
        if (source.texture && dest.texture && !source.texture->format.compressed) {
            GLuint readFbo = framebufferFor(source, Storage());
            Surface * targets[1] = {&to};
            if (readFbo && SUCCEEDED(bindTargets(targets, 1, nullptr))) {
                glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
                glDisable(GL_SCISSOR_TEST);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glBlitFramebuffer(fromRect.left, fromRect.top, fromRect.right, fromRect.bottom, toRect.left, toRect.top,
                                  toRect.right, toRect.bottom, GL_COLOR_BUFFER_BIT,
                                  filter == D3DTEXF_POINT || filter == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
                dest.texture->gpuNewer[dest.slot] = 1;
                return check("copying between surfaces");
            }
        }
        readback(from);
        readback(to);
        memory::stretch(from, fromRect, to, toRect);
        updated(to, toRect);
        return D3D_OK;
    }

private:
    Storage storageOf(Surface & surface, bool create);
    void upload(Surface & surface, Storage const & storage, RECT const & area);
    void uploadAll(Counted & owner, GlTexture & texture);
    GLuint framebufferFor(Storage const & color, Storage const & depth, Storage const * more = nullptr, UINT moreCount = 0);
    bool bindRead(Storage const & storage);
    HRESULT bindTargets(Surface * const * targets, UINT count, Surface * depthStencil);
    void markRendered(Surface * const * targets, UINT count, bool color);
    GlBuffer * bufferOf(Counted & object, BufferMemory const & memory);
    void applyState(DrawCall const & call);
    void applySampler(GlTexture & texture, DWORD const * sampler);
    Program const * fixedFunctionProgram(DrawCall const & call, uint8_t const kinds[kStages]);
    Program const * shaderProgram(DrawCall const & call);
    GLuint link(std::string const & vertex, std::string const & fragment, std::string & log);
    HRESULT check(char const * what);

    std::shared_ptr<GlContext> context_;
    std::unordered_map<FixedFunctionKey, Program, FixedFunctionKeyHash> programs_;
    struct ShaderPair {
        std::shared_ptr<ShaderCode const> vertex, pixel;   // kept so their addresses stay theirs
        Program program;
    };
    std::map<std::pair<ShaderCode const *, ShaderCode const *>, ShaderPair> shaderPrograms_;
    std::vector<Attribute> attributeScratch_, boundAttributes_;
    bool warnedNoShaderCode_ = false;
    GLuint boundProgram_ = 0;
};

HRESULT OpenGLBackend::check(char const * what) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return D3D_OK;
    while (glGetError() != GL_NO_ERROR) {}
    consoleLine(std::string("Direct3D 9 (OpenGL): ") + errorName(error) + " while " + what);
    return error == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
}

Storage OpenGLBackend::storageOf(Surface & surface, bool create) {
    Storage storage;
    D3DSURFACE_DESC const & desc = surface.desc();
    if (desc.Pool == D3DPOOL_SYSTEMMEM || desc.Pool == D3DPOOL_SCRATCH) return storage;
    GlFormat format = glFormat(desc.Format);
    if (!format.internal) return storage;
    Counted * container = surface.container();
    if (!container) {
        if (format.depth) {
            auto * rb = static_cast<GlRenderbuffer *>(surface.backendObject());
            if (!rb && create) {
                context_->makeCurrent();
                auto made = std::make_unique<GlRenderbuffer>(context_, formatInfo(desc.Format).stencilBits > 0 ||
                                                                           format.internal == GL_DEPTH24_STENCIL8);
                glBindRenderbuffer(GL_RENDERBUFFER, made->name);
                glRenderbufferStorage(GL_RENDERBUFFER, format.internal, static_cast<GLsizei>(desc.Width),
                                      static_cast<GLsizei>(desc.Height));
                rb = made.get();
                surface.setBackendObject(std::move(made));
            }
            storage.renderbuffer = rb;
            return storage;
        }
        auto * texture = static_cast<GlTexture *>(surface.backendObject());
        if (!texture && create) {
            context_->makeCurrent();
            auto made = std::make_unique<GlTexture>(context_, GL_TEXTURE_2D, format, 1);
            texture = made.get();
            surface.setBackendObject(std::move(made));
            uploadAll(surface, *texture);
        }
        storage.texture = texture;
        return storage;
    }
    // A texture level or cube face: the container holds the GL texture.
    UINT levels = 1;
    bool cube = false;
    if (auto * t = dynamic_cast<Texture *>(container)) {
        levels = t->levelCount();
        for (UINT i = 0; i < levels; ++i)
            if (t->level(i) == &surface) storage.level = static_cast<GLint>(i);
        storage.slot = static_cast<size_t>(storage.level);
    } else if (auto * c = dynamic_cast<CubeTexture *>(container)) {
        cube = true;
        levels = c->levelCount();
        for (UINT face = 0; face < 6; ++face)
            for (UINT i = 0; i < levels; ++i)
                if (c->face(static_cast<D3DCUBEMAP_FACES>(face), i) == &surface) {
                    storage.level = static_cast<GLint>(i);
                    storage.imageTarget = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
                    storage.slot = face * levels + i;
                }
    } else {
        return storage;
    }
    auto * texture = static_cast<GlTexture *>(container->backendObject());
    if (!texture && create) {
        context_->makeCurrent();
        auto made = std::make_unique<GlTexture>(context_, cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, format, levels);
        texture = made.get();
        container->setBackendObject(std::move(made));
        uploadAll(*container, *texture);
    }
    storage.texture = texture;
    return storage;
}

// Storage for every level with the memory's contents.
void OpenGLBackend::uploadAll(Counted & owner, GlTexture & texture) {
    glBindTexture(texture.target, texture.name);
    glTexParameteri(texture.target, GL_TEXTURE_BASE_LEVEL, 0);
    // A partial chain samples black unless GL knows where it ends.
    glTexParameteri(texture.target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture.levels - 1));
    glTexParameteriv(texture.target, GL_TEXTURE_SWIZZLE_RGBA, texture.format.swizzle);
    auto each = [&](auto visit) {
        if (auto * surface = dynamic_cast<Surface *>(&owner)) {
            visit(*surface, GL_TEXTURE_2D, 0);
        } else if (auto * t = dynamic_cast<Texture *>(&owner)) {
            for (UINT i = 0; i < t->levelCount(); ++i) visit(*t->level(i), GL_TEXTURE_2D, i);
        } else if (auto * c = dynamic_cast<CubeTexture *>(&owner)) {
            for (UINT face = 0; face < 6; ++face)
                for (UINT i = 0; i < c->levelCount(); ++i)
                    visit(*c->face(static_cast<D3DCUBEMAP_FACES>(face), i), GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, i);
        }
    };
    each([&](Surface & s, GLenum target, UINT level) {
        GLsizei w = static_cast<GLsizei>(s.desc().Width), h = static_cast<GLsizei>(s.desc().Height);
        GlFormat const & f = texture.format;
        if (f.compressed) {
            glCompressedTexImage2D(target, static_cast<GLint>(level), f.internal, w, h, 0,
                                   static_cast<GLsizei>(s.byteSize()), s.bits());
        } else {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH,
                          static_cast<GLint>(s.pitch() / formatInfo(s.desc().Format).blockBytes));
            glTexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(f.internal), w, h, 0, f.format, f.type,
                         s.bits());
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
    });
    texture.samplerSet = false;
}

void OpenGLBackend::upload(Surface & surface, Storage const & storage, RECT const & area) {
    GlTexture & texture = *storage.texture;
    GlFormat const & f = texture.format;
    FormatInfo info = formatInfo(surface.desc().Format);
    glBindTexture(texture.target, texture.name);
    if (f.compressed) {
        // Compressed rows cannot be given a stride: whole rows of blocks, from
        // the first block row written to the last.
        LONG top = area.top / 4 * 4;
        LONG bottom = std::min<LONG>((area.bottom + 3) / 4 * 4, static_cast<LONG>(surface.desc().Height));
        UINT blockRows = static_cast<UINT>((bottom - top + 3) / 4);
        glCompressedTexSubImage2D(storage.imageTarget, storage.level, 0, top,
                                  static_cast<GLsizei>(surface.desc().Width), bottom - top, f.internal,
                                  static_cast<GLsizei>(surface.pitch() * blockRows),
                                  surface.bits() + static_cast<size_t>(top / 4) * surface.pitch());
        return;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(surface.pitch() / info.blockBytes));
    BYTE const * start = surface.bits() + static_cast<size_t>(area.top) * surface.pitch() +
                         static_cast<size_t>(area.left) * info.blockBytes;
    glTexSubImage2D(storage.imageTarget, storage.level, area.left, area.top, area.right - area.left,
                    area.bottom - area.top, f.format, f.type, start);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

GLuint OpenGLBackend::framebufferFor(Storage const & color, Storage const & depth, Storage const * more,
                                     UINT moreCount) {
    std::array<GLuint, 6> key{};
    key[0] = color.texture ? color.texture->name : 0;
    key[1] = static_cast<GLuint>(color.level) << 4 | (color.imageTarget - GL_TEXTURE_2D) % 16;
    key[1] = static_cast<GLuint>(color.level) * 16 +
             (color.imageTarget == GL_TEXTURE_2D ? 0 : 1 + (color.imageTarget - GL_TEXTURE_CUBE_MAP_POSITIVE_X));
    key[2] = moreCount && more[0].texture ? more[0].texture->name : 0;
    key[3] = moreCount ? static_cast<GLuint>(more[0].level) : 0;
    key[4] = depth.texture ? depth.texture->name : 0;
    key[5] = depth.renderbuffer ? depth.renderbuffer->name : 0;
    auto found = context_->framebuffers.find(key);
    if (found != context_->framebuffers.end()) return found->second;
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    auto attach = [](GLenum point, Storage const & s) {
        if (s.texture) glFramebufferTexture2D(GL_FRAMEBUFFER, point, s.imageTarget, s.texture->name, s.level);
    };
    attach(GL_COLOR_ATTACHMENT0, color);
    for (UINT i = 0; i < moreCount; ++i) attach(GL_COLOR_ATTACHMENT1 + i, more[i]);
    if (depth.renderbuffer) {
        GLenum point = depth.renderbuffer->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, depth.renderbuffer->name);
    }
    GLenum buffers[4] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3};
    glDrawBuffers(static_cast<GLsizei>(1 + moreCount), buffers);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        return 0;
    }
    context_->framebuffers[key] = fbo;
    return fbo;
}

bool OpenGLBackend::bindRead(Storage const & storage) {
    GLuint fbo = framebufferFor(storage, Storage());
    if (!fbo) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return true;
}

HRESULT OpenGLBackend::bindTargets(Surface * const * targets, UINT count, Surface * depthStencil) {
    Storage color = targets[0] ? storageOf(*targets[0], true) : Storage();
    Storage more[3];
    UINT moreCount = 0;
    for (UINT i = 1; i < count && i < 4; ++i)
        if (targets[i]) more[moreCount++] = storageOf(*targets[i], true);
    Storage depth = depthStencil ? storageOf(*depthStencil, true) : Storage();
    if (!color.texture) return D3DERR_INVALIDCALL;
    GLuint fbo = framebufferFor(color, depth, more, moreCount);
    if (!fbo) {
        consoleLine("Direct3D 9 (OpenGL): render target format not renderable");
        return D3DERR_INVALIDCALL;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    return D3D_OK;
}

void OpenGLBackend::markRendered(Surface * const * targets, UINT count, bool color) {
    if (!color) return;
    for (UINT i = 0; i < count; ++i) {
        if (!targets[i]) continue;
        Storage s = storageOf(*targets[i], false);
        if (s.texture) s.texture->gpuNewer[s.slot] = 1;
    }
}

GlBuffer * OpenGLBackend::bufferOf(Counted & object, BufferMemory const & memory) {
    auto * buffer = static_cast<GlBuffer *>(object.backendObject());
    if (buffer) return buffer;
    auto made = std::make_unique<GlBuffer>(context_, static_cast<GLsizeiptr>(memory.bytes().size()));
    glBindBuffer(GL_ARRAY_BUFFER, made->name);
    glBufferData(GL_ARRAY_BUFFER, made->size, memory.bytes().data(), GL_DYNAMIC_DRAW);
    buffer = made.get();
    object.setBackendObject(std::move(made));
    return buffer;
}

void OpenGLBackend::applySampler(GlTexture & texture, DWORD const * sampler) {
    if (texture.samplerSet && std::equal(sampler, sampler + kSamplerStates, texture.sampler.begin())) return;
    std::copy(sampler, sampler + kSamplerStates, texture.sampler.begin());
    texture.samplerSet = true;
    GLenum target = texture.target;
    DWORD minFilter = sampler[D3DSAMP_MINFILTER], mipFilter = sampler[D3DSAMP_MIPFILTER];
    bool linear = minFilter != D3DTEXF_POINT && minFilter != D3DTEXF_NONE;
    GLenum min = linear ? GL_LINEAR : GL_NEAREST;
    if (texture.levels > 1 && mipFilter == D3DTEXF_POINT)
        min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (texture.levels > 1 && mipFilter != D3DTEXF_NONE)
        min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    DWORD magFilter = sampler[D3DSAMP_MAGFILTER];
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER,
                    magFilter == D3DTEXF_POINT || magFilter == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(addressMode(sampler[D3DSAMP_ADDRESSU])));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(addressMode(sampler[D3DSAMP_ADDRESSV])));
    glTexParameteri(target, GL_TEXTURE_WRAP_R, static_cast<GLint>(addressMode(sampler[D3DSAMP_ADDRESSW])));
    float border[4];
    colorOf(sampler[D3DSAMP_BORDERCOLOR], border);
    glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, border);
    // The largest level sampled is the base level in GL.
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL,
                    static_cast<GLint>(std::min<DWORD>(sampler[D3DSAMP_MAXMIPLEVEL], texture.levels - 1)));
    glTexParameterf(target, GL_TEXTURE_LOD_BIAS, asFloat(sampler[D3DSAMP_MIPMAPLODBIAS]));
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        float anisotropy = minFilter == D3DTEXF_ANISOTROPIC ? static_cast<float>(std::max<DWORD>(1, sampler[D3DSAMP_MAXANISOTROPY])) : 1.0f;
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }
}

void OpenGLBackend::applyState(DrawCall const & call) {
    DWORD const * rs = call.state.renderStates;
    D3DVIEWPORT9 const & vp = call.state.viewport;
    glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
               static_cast<GLsizei>(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
    if (rs[D3DRS_SCISSORTESTENABLE]) {
        RECT const & s = call.state.scissor;
        glEnable(GL_SCISSOR_TEST);
        glScissor(s.left, s.top, std::max<LONG>(0, s.right - s.left), std::max<LONG>(0, s.bottom - s.top));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    bool depth = call.depthStencil && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    if (depth) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthFunc(compareFunction(rs[D3DRS_ZFUNC]));
    glDepthMask(depth && rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    float slope = asFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]), bias = asFloat(rs[D3DRS_DEPTHBIAS]);
    if (slope != 0.0f || bias != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(slope, bias * 16777215.0f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    DWORD write = rs[D3DRS_COLORWRITEENABLE];
    glColorMask(write & 1 ? GL_TRUE : GL_FALSE, write & 2 ? GL_TRUE : GL_FALSE, write & 4 ? GL_TRUE : GL_FALSE,
                write & 8 ? GL_TRUE : GL_FALSE);
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
        // The "both" factors set the destination from the source.
        if (src == D3DBLEND_BOTHSRCALPHA) src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
        if (src == D3DBLEND_BOTHINVSRCALPHA) src = D3DBLEND_INVSRCALPHA, dst = D3DBLEND_SRCALPHA;
        DWORD srcA = src, dstA = dst, opA = rs[D3DRS_BLENDOP];
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            srcA = rs[D3DRS_SRCBLENDALPHA];
            dstA = rs[D3DRS_DESTBLENDALPHA];
            opA = rs[D3DRS_BLENDOPALPHA];
        }
        glBlendFuncSeparate(blendFactor(src, false), blendFactor(dst, false), blendFactor(srcA, true),
                            blendFactor(dstA, true));
        glBlendEquationSeparate(blendEquation(rs[D3DRS_BLENDOP]), blendEquation(opA));
        float factor[4];
        colorOf(rs[D3DRS_BLENDFACTOR], factor);
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    } else {
        glDisable(GL_BLEND);
    }

    if (rs[D3DRS_STENCILENABLE] && call.depthStencil) {
        glEnable(GL_STENCIL_TEST);
        GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF]);
        GLuint mask = rs[D3DRS_STENCILMASK];
        // Front faces are the clockwise ones, as in Direct3D.
        glStencilFuncSeparate(GL_FRONT, compareFunction(rs[D3DRS_STENCILFUNC]), ref, mask);
        glStencilOpSeparate(GL_FRONT, stencilOperation(rs[D3DRS_STENCILFAIL]), stencilOperation(rs[D3DRS_STENCILZFAIL]),
                            stencilOperation(rs[D3DRS_STENCILPASS]));
        if (rs[D3DRS_TWOSIDEDSTENCILMODE]) {
            glStencilFuncSeparate(GL_BACK, compareFunction(rs[D3DRS_CCW_STENCILFUNC]), ref, mask);
            glStencilOpSeparate(GL_BACK, stencilOperation(rs[D3DRS_CCW_STENCILFAIL]),
                                stencilOperation(rs[D3DRS_CCW_STENCILZFAIL]), stencilOperation(rs[D3DRS_CCW_STENCILPASS]));
        } else {
            glStencilFuncSeparate(GL_BACK, compareFunction(rs[D3DRS_STENCILFUNC]), ref, mask);
            glStencilOpSeparate(GL_BACK, stencilOperation(rs[D3DRS_STENCILFAIL]), stencilOperation(rs[D3DRS_STENCILZFAIL]),
                                stencilOperation(rs[D3DRS_STENCILPASS]));
        }
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_CW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
    case D3DCULL_CCW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
    default: glDisable(GL_CULL_FACE); break;
    }
    glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                     : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                                : GL_FILL);
    glPointSize(std::max(1.0f, asFloat(rs[D3DRS_POINTSIZE])));
}

GLuint OpenGLBackend::link(std::string const & vertex, std::string const & fragment, std::string & log) {
    auto compile = [&log](GLenum type, std::string const & source) -> GLuint {
        GLuint shader = glCreateShader(type);
        char const * text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char message[2048] = {};
            glGetShaderInfoLog(shader, sizeof(message), nullptr, message);
            log = message;
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragment) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char message[2048] = {};
        glGetProgramInfoLog(program, sizeof(message), nullptr, message);
        log = message;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void locate(Program & p) {
    GLuint n = p.name;
    p.worldViewProj = glGetUniformLocation(n, "uWorldViewProj");
    p.worldView = glGetUniformLocation(n, "uWorldView");
    p.viewport = glGetUniformLocation(n, "uViewport");
    p.halfPixel = glGetUniformLocation(n, "uHalfPixel");
    p.texMatrix = glGetUniformLocation(n, "uTexMatrix");
    p.ambient = glGetUniformLocation(n, "uAmbient");
    p.material = glGetUniformLocation(n, "uMaterial");
    p.fog = glGetUniformLocation(n, "uFog");
    p.tfactor = glGetUniformLocation(n, "uTFactor");
    p.stageConstant = glGetUniformLocation(n, "uStageConstant");
    p.fogColor = glGetUniformLocation(n, "uFogColor");
    p.alphaRef = glGetUniformLocation(n, "uAlphaRef");
    glUseProgram(n);
    for (UINT i = 0; i < kStages; ++i) {
        p.samplers[i] = glGetUniformLocation(n, ("uTex" + std::to_string(i)).c_str());
        if (p.samplers[i] >= 0) glUniform1i(p.samplers[i], static_cast<GLint>(i));
    }
}

Program const * OpenGLBackend::fixedFunctionProgram(DrawCall const & call, uint8_t const kinds[kStages]) {
    FixedFunctionKey key = fixedFunctionKey(call.state, *call.declaration, kinds);
    auto found = programs_.find(key);
    if (found != programs_.end()) return &found->second;
    FixedFunctionSource source = fixedFunctionSource(key);
    std::string log;
    Program program;
    program.name = link(source.vertex, source.fragment, log);
    if (!program.name) {
        consoleLine("Direct3D 9 (OpenGL): a fixed-function program did not build: " + log);
        return nullptr;
    }
    locate(program);
    boundProgram_ = program.name;
    return &(programs_[key] = program);
}

Program const * OpenGLBackend::shaderProgram(DrawCall const & call) {
    std::shared_ptr<ShaderCode const> vertex = shaderCodeOf(call.state.vertexShader);
    std::shared_ptr<ShaderCode const> pixel = shaderCodeOf(call.state.pixelShader);
    if (!vertex || !pixel) return nullptr;
    auto key = std::make_pair(vertex.get(), pixel.get());
    auto found = shaderPrograms_.find(key);
    if (found != shaderPrograms_.end()) return found->second.program.name ? &found->second.program : nullptr;
    ShaderPair & pair = shaderPrograms_[key];
    pair.vertex = vertex;
    pair.pixel = pixel;
    std::string log;
    pair.program.name = link(vertex->glsl, pixel->glsl, log);
    if (!pair.program.name) {
        consoleLine("Direct3D 9 (OpenGL): a shader program did not link: " + log);
        return nullptr;
    }
    GLuint n = pair.program.name;
    glUseProgram(n);
    boundProgram_ = n;
    pair.program.vsConstants = glGetUniformLocation(n, "VSConstants");
    pair.program.psConstants = glGetUniformLocation(n, "PSConstants");
    // The compiled vertex shader's half-pixel offset (shader/compiler.h).
    pair.program.halfPixel = glGetUniformLocation(n, "PosFixup");
    // Array sizes: the registers the shader declares.
    GLint count = 0;
    glGetProgramiv(n, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(n, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
        if (std::strncmp(name, "VSConstants", 11) == 0) pair.program.vsCount = size;
        if (std::strncmp(name, "PSConstants", 11) == 0) pair.program.psCount = size;
    }
    for (auto const * code : {vertex.get(), pixel.get()})
        for (auto const & sampler : code->samplers) {
            GLint at = glGetUniformLocation(n, sampler.first.c_str());
            if (at >= 0) glUniform1i(at, static_cast<GLint>(sampler.second));
        }
    for (GLint & s : pair.program.samplers) s = -1;
    return &pair.program;
}

HRESULT OpenGLBackend::draw(DrawCall const & call) {
    context_->makeCurrent();
    HRESULT hr = bindTargets(call.targets, call.targetCount, call.depthStencil);
    if (FAILED(hr)) return hr;
    applyState(call);
    DeviceState const & state = call.state;

    // Textures of the stages (compiled shaders: of the samplers).
    uint8_t kinds[kStages] = {};
    for (UINT i = 0; i < kStages; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        Counted * counted = countedOf(state.textures[i]);
        GlTexture * texture = nullptr;
        if (counted) {
            Surface * level0 = nullptr;
            if (auto * t = dynamic_cast<Texture *>(counted)) level0 = t->level(0);
            else if (auto * c = dynamic_cast<CubeTexture *>(counted)) level0 = c->face(D3DCUBEMAP_FACE_POSITIVE_X, 0);
            if (level0) texture = storageOf(*level0, true).texture;
        }
        if (!texture) {
            glBindTexture(GL_TEXTURE_2D, 0);
            continue;
        }
        glBindTexture(texture->target, texture->name);
        applySampler(*texture, state.samplerStates[i]);
        kinds[i] = texture->target == GL_TEXTURE_CUBE_MAP ? 2 : 1;
    }

    Program const * program = nullptr;
    bool shaders = state.vertexShader || state.pixelShader;
    if (shaders) {
        bool haveCode = shaderCodeOf(state.vertexShader) && shaderCodeOf(state.pixelShader);
        program = shaderProgram(call);
        // Code that does not build is an error, never a silent draw of something else.
        if (haveCode && !program) return D3DERR_INVALIDCALL;
        if (!program && !warnedNoShaderCode_) {
            warnedNoShaderCode_ = true;
            consoleLine("Direct3D 9 (OpenGL): shaders without GLSL code are drawn with the fixed-function pipeline");
        }
    }
    if (!program) {
        shaders = false;
        program = fixedFunctionProgram(call, kinds);
    }
    if (!program) return D3DERR_INVALIDCALL;
    if (boundProgram_ != program->name) {
        glUseProgram(program->name);
        boundProgram_ = program->name;
    }

    if (shaders) {
        if (program->vsConstants >= 0)
            glUniform4fv(program->vsConstants, std::min<GLint>(program->vsCount, kVertexShaderConstants),
                         state.vertexConstants.data());
        if (program->psConstants >= 0)
            glUniform4fv(program->psConstants, std::min<GLint>(program->psCount, kPixelShaderConstants),
                         state.pixelConstants.data());
        if (program->halfPixel >= 0)
            glUniform2f(program->halfPixel, 1.0f / state.viewport.Width, -1.0f / state.viewport.Height);
    } else {
        DWORD const * rs = state.renderStates;
        D3DMATRIX world = state.transform(D3DTS_WORLD), view = state.transform(D3DTS_VIEW),
                  projection = state.transform(D3DTS_PROJECTION);
        D3DMATRIX worldView = multiply(world, view);
        D3DMATRIX worldViewProj = multiply(worldView, projection);
        // Row vectors times Direct3D's matrices: the same floats read column-major.
        glUniformMatrix4fv(program->worldViewProj, 1, GL_FALSE, &worldViewProj.m[0][0]);
        glUniformMatrix4fv(program->worldView, 1, GL_FALSE, &worldView.m[0][0]);
        D3DVIEWPORT9 const & vp = state.viewport;
        glUniform4f(program->viewport, static_cast<float>(vp.X), static_cast<float>(vp.Y), 2.0f / vp.Width,
                    2.0f / vp.Height);
        // Direct3D samples at pixel centres a half pixel off GL's.
        glUniform2f(program->halfPixel, 1.0f / vp.Width, -1.0f / vp.Height);
        if (program->texMatrix >= 0) {
            float matrices[kStages * 16];
            for (UINT i = 0; i < kStages; ++i) {
                D3DMATRIX m = state.transform(D3DTS_TEXTURE0 + i);
                std::memcpy(matrices + i * 16, &m.m[0][0], sizeof(float) * 16);
            }
            glUniformMatrix4fv(program->texMatrix, kStages, GL_FALSE, matrices);
        }
        float c[4];
        colorOf(rs[D3DRS_AMBIENT], c);
        glUniform4fv(program->ambient, 1, c);
        D3DMATERIAL9 const & m = state.material;
        D3DCOLORVALUE const material[4] = {m.Diffuse, m.Ambient, m.Specular, m.Emissive};
        glUniform4fv(program->material, 4, &material[0].r);
        glUniform3f(program->fog, asFloat(rs[D3DRS_FOGSTART]), asFloat(rs[D3DRS_FOGEND]), asFloat(rs[D3DRS_FOGDENSITY]));
        colorOf(rs[D3DRS_TEXTUREFACTOR], c);
        glUniform4fv(program->tfactor, 1, c);
        colorOf(rs[D3DRS_FOGCOLOR], c);
        glUniform4fv(program->fogColor, 1, c);
        if (program->stageConstant >= 0) {
            float constants[kStages * 4];
            for (UINT i = 0; i < kStages; ++i) colorOf(state.stageStates[i][D3DTSS_CONSTANT], constants + i * 4);
            glUniform4fv(program->stageConstant, kStages, constants);
        }
        glUniform1f(program->alphaRef, static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF));
    }

    // Vertex input: every element of the declaration from its stream. A draw
    // with the same layout, buffers and offsets as the last one sets nothing.
    glBindVertexArray(context_->vertexArray);
    if (call.userVertices) {
        // Orphaned every draw: the data the draw holds, without waiting for the last one.
        GLsizeiptr bytes = static_cast<GLsizeiptr>(call.endVertex) * call.userStride;
        glBindBuffer(GL_ARRAY_BUFFER, context_->streamVertices);
        glBufferData(GL_ARRAY_BUFFER, bytes, call.userVertices, GL_STREAM_DRAW);
    }
    std::vector<Attribute> & attributes = attributeScratch_;
    attributes.clear();
    for (D3DVERTEXELEMENT9 const & e : call.declaration->elements()) {
        if (e.Stream == 0xFF) break;
        int location = attributeLocation(e.Usage, e.UsageIndex);
        AttributeFormat format = attributeFormat(e.Type);
        if (location < 0 || format.size == 0) continue;
        Attribute a{static_cast<GLuint>(location), 0, 0, 0, e.Type};
        if (call.userVertices) {
            if (e.Stream != 0) continue;
            a.buffer = context_->streamVertices;
            a.stride = static_cast<GLsizei>(call.userStride);
            a.offset = e.Offset;
        } else {
            StreamBinding const & binding = state.streams[e.Stream];
            auto * vb = static_cast<VertexBuffer *>(binding.buffer);
            if (!vb) continue;
            a.buffer = bufferOf(*vb, *vb)->name;
            a.stride = static_cast<GLsizei>(binding.stride);
            a.offset = static_cast<GLintptr>(binding.offset) + e.Offset;
        }
        attributes.push_back(a);
    }
    if (context_->buffersDeleted) {
        context_->buffersDeleted = false;
        for (GLuint i = 0; i < 16; ++i) glDisableVertexAttribArray(i);
        boundAttributes_.clear();
    }
    if (attributes != boundAttributes_) {
        GLuint enabled = 0;
        for (Attribute const & a : attributes) {
            AttributeFormat format = attributeFormat(a.type);
            glBindBuffer(GL_ARRAY_BUFFER, a.buffer);
            glEnableVertexAttribArray(a.location);
            glVertexAttribPointer(a.location, format.size, format.type, format.normalized, a.stride,
                                  reinterpret_cast<void const *>(a.offset));
            // Stride 0 (DrawCall::constantStreams): every vertex reads the first, as instance 0 does.
            glVertexAttribDivisor(a.location, a.stride == 0 ? 1 : 0);
            enabled |= 1u << a.location;
        }
        for (Attribute const & a : boundAttributes_)
            if (!(enabled & (1u << a.location))) glDisableVertexAttribArray(a.location);
        boundAttributes_ = attributes;
    }

    GLenum mode = primitiveMode(call.primitiveType);
    GLsizei count = static_cast<GLsizei>(call.vertexCount);
    if (!call.indexed) {
        glDrawArrays(mode, call.baseVertex, count);
    } else {
        UINT size = call.indexFormat == D3DFMT_INDEX32 ? 4 : 2;
        GLenum type = size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        GLintptr offset;
        if (call.userIndices) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, context_->streamIndices);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * size, call.userIndices,
                         GL_STREAM_DRAW);
            offset = 0;
        } else {
            auto * ib = static_cast<IndexBuffer *>(state.indices);
            GlBuffer * buffer = bufferOf(*ib, *ib);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer->name);
            offset = static_cast<GLintptr>(call.startIndex) * size;
        }
        glDrawElementsBaseVertex(mode, count, type, reinterpret_cast<void const *>(offset), call.baseVertex);
    }
    markRendered(call.targets, call.targetCount, true);
    return check("drawing");
}

#ifndef NDEBUG
void GLAPIENTRY forwardDebugMessage(GLenum, GLenum, GLuint, GLenum severity, GLsizei length, GLchar const * message,
                                    void const *) {
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
    consoleLine("OpenGL: " + std::string(message, length > 0 ? static_cast<size_t>(length) : std::strlen(message)));
}
#endif

}  // namespace

std::unique_ptr<Backend> makeOpenGLBackend(std::string & whyNot) {
    EglDisplay const & egl = eglDisplay();
    if (egl.display == EGL_NO_DISPLAY || !egl.whyNot.empty()) {
        whyNot = egl.whyNot;
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        whyNot = "EGL has no desktop OpenGL";
        return nullptr;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!epoxy_has_egl_extension(egl.display, "EGL_KHR_no_config_context")) {
        EGLint const attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLint found = 0;
        if (!eglChooseConfig(egl.display, attributes, &config, 1, &found) || found == 0) {
            whyNot = "EGL has no configuration for OpenGL";
            return nullptr;
        }
    }
    EGLint const attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
#ifndef NDEBUG
                                 EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE,
#endif
                                 EGL_NONE};
    auto context = std::make_shared<GlContext>();
    context->display = egl.display;
    context->context = eglCreateContext(egl.display, config, EGL_NO_CONTEXT, attributes);
    if (context->context == EGL_NO_CONTEXT) {
        whyNot = "EGL cannot make an OpenGL 3.3 core context";
        return nullptr;
    }
    context->makeCurrent();
    if (epoxy_gl_version() < 33) {
        whyNot = "the OpenGL context is older than 3.3";
        return nullptr;
    }
    // Direct3D's clip space: depth from 0 to 1, the first row at the top.
    if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) {
        whyNot = "OpenGL has no clip control";
        return nullptr;
    }
    if (!epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc")) {
        whyNot = "OpenGL cannot sample DXT textures";
        return nullptr;
    }
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glFrontFace(GL_CW);
    glGenVertexArrays(1, &context->vertexArray);
    glBindVertexArray(context->vertexArray);
    glGenBuffers(1, &context->streamVertices);
    glGenBuffers(1, &context->streamIndices);
#ifndef NDEBUG
    if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug")) {
        glEnable(GL_DEBUG_OUTPUT);
        glDebugMessageCallback(forwardDebugMessage, nullptr);
    }
#endif
    return std::make_unique<OpenGLBackend>(std::move(context));
}

}  // namespace d3d9
}  // namespace platform
