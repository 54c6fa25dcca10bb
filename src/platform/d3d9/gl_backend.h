#pragma once
// The OpenGL backend's own pieces, shared by its files: the context with the
// cache of GL's state, the GL objects kept for the front's resources, the
// programs, and the backend class. gl_backend.cpp makes the context (EGL),
// gl_resources.cpp the objects, gl_programs.cpp the programs, gl_draw.cpp
// sends a draw's state and draws, gl_copies.cpp clears, copies and presents.
#include "d3d9/backend.h"
#include "d3d9/gl_fixed_function.h"
#include "d3d9/gl_state.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

namespace platform {
namespace d3d9 {

class TextureLevels;

// The stages whose textures a draw binds, to the units of their numbers:
// the fixed pipeline reads the first kStages, a pixel shader all of them.
constexpr UINT kPixelSamplers = 16;
static_assert(kSamplers < GlState::kUnits, "uploads need a unit of their own");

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
GlFormat glFormat(D3DFORMAT format);

// Direct3D's values as GL's.
GLenum compareFunction(DWORD d3d);
GLenum blendFactor(DWORD d3d, bool alpha);
GLenum blendEquation(DWORD d3d);
GLenum stencilOperation(DWORD d3d);
GLenum addressMode(DWORD d3d);
GLenum primitiveMode(D3DPRIMITIVETYPE type);
struct AttributeFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
};
AttributeFormat attributeFormat(BYTE type);
D3DMATRIX multiply(D3DMATRIX const & a, D3DMATRIX const & b);
char const * errorName(GLenum error);

class GlTexture;

// The context of one device and everything GL-side it shares.
class GlContext {
public:
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint vertexArray = 0;
    GLuint streamVertices = 0, streamIndices = 0;   // user-pointer draws
    bool anisotropy = false;                        // GL_EXT_texture_filter_anisotropic
    GlState state;
    // A buffer went: vertex attributes that named it name nothing now.
    bool buffersDeleted = false;
    // Render targets of the last draw: set when their framebuffer was found,
    // dropped when any GL object of it goes.
    bool targetsKnown = false;
    // Four colour targets' textures and places, then the depth renderbuffer.
    typedef std::array<GLuint, 9> FramebufferKey;
    std::map<FramebufferKey, GLuint> framebuffers;
    // Textures by the interface a stage binds, so that a draw finds them without casts.
    std::unordered_map<IDirect3DBaseTexture9 *, GlTexture *> stageTextures;
    // What each stage held at the last draw.
    IDirect3DBaseTexture9 * stageKeys[kSamplers] = {};
    GlTexture * stageObjects[kSamplers] = {};

    ~GlContext();
    // The context names itself through its debug user pointer, so that asking
    // which context is current stays inside GL: EGL's own answer makes a
    // system call (a fork check) on every call, which costs as much as a draw.
    bool tagged = false;
    void makeCurrent() {
        if (tagged) {
            void * tag = nullptr;
            glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &tag);
            if (tag == this) return;
        } else if (eglGetCurrentContext() == context) {
            return;
        }
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    }
    // Framebuffers that use a texture or renderbuffer name go with it.
    void forget(GLuint name, bool renderbuffer);
};

// A texture of the front (with its levels and faces), or a render target
// surface that is not a texture level.
class GlTexture final : public BackendObject {
public:
    GlTexture(std::shared_ptr<GlContext> context, GLenum target, GlFormat const & format, UINT levels);
    ~GlTexture() override;

    std::shared_ptr<GlContext> context_;
    GLuint name = 0;
    GLenum target;
    GlFormat format;
    UINT levels;
    std::vector<uint8_t> gpuNewer;   // per face and level: rendered since memory was last brought up to date
    // Sampler state last given to GL.
    std::array<DWORD, kSamplerStates> sampler{};
    bool samplerSet = false;
    IDirect3DBaseTexture9 * stageInterface = nullptr;   // its key in GlContext::stageTextures
};

// A shader object's number in the backend (programs are keyed by the pair),
// and the GL shader compiled from its code when it was made: every program
// whose text for that stage is the code as it is links it, so the text is
// compiled once.
class GlShader final : public BackendObject {
public:
    GlShader(std::shared_ptr<GlContext> context, uint32_t id) : context_(std::move(context)), id(id) {}
    ~GlShader() override;
    std::shared_ptr<GlContext> context_;
    uint32_t id;
    std::shared_ptr<ShaderCode const> code;   // what `compiled` was compiled from
    GLuint compiled = 0;
};

class GlRenderbuffer final : public BackendObject {
public:
    GlRenderbuffer(std::shared_ptr<GlContext> context, bool stencil);
    ~GlRenderbuffer() override;
    std::shared_ptr<GlContext> context_;
    bool stencil;
    GLuint name = 0;
};

class GlBuffer final : public BackendObject {
public:
    GlBuffer(std::shared_ptr<GlContext> context, GLsizeiptr size);
    ~GlBuffer() override;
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

// A linked program, with what it was last sent: uniforms are set again only
// when the values behind them changed since.
struct Program {
    GLuint name = 0;
    GLint worldViewProj = -1, worldView = -1, viewport = -1, halfPixel = -1, texMatrix = -1, ambient = -1,
          material = -1, fog = -1, tfactor = -1, stageConstant = -1, fogColor = -1, alphaRef = -1;
    // Generated code for the whole pipeline or a half of it: the fixed pipeline's uniforms.
    bool fixedUniforms = true;
    // Compiled shaders: the register files.
    GLint vsConstants = -1, psConstants = -1;
    GLint vsCount = 0, psCount = 0;
    // Versions of the backend's value groups this program holds (0: none yet).
    uint64_t sentTransforms = 0, sentTextureMatrices = 0, sentVertexValues = 0, sentPixelValues = 0,
             sentViewport = 0;
    std::vector<float> vsSent, psSent;   // the registers as last sent
    bool constantsSent = false;
};

// The values of the fixed pipeline's uniforms, by group; a version rises when one changes.
struct FixedTransforms {
    D3DMATRIX world, view, projection;
};
struct FixedVertexValues {
    DWORD ambient, fogStart, fogEnd, fogDensity;
    D3DMATERIAL9 material;
};
struct FixedPixelValues {
    DWORD textureFactor, fogColor, alphaRef;
    DWORD stageConstants[kStages];
};

template <class T>
struct Versioned {
    T value{};
    uint64_t version = 0;
    // Takes the new value; true when it differs from the last.
    bool take(T const & next) {
        if (version && std::memcmp(&value, &next, sizeof(T)) == 0) return false;
        value = next;
        ++version;
        return true;
    }
};

class OpenGLBackend final : public Backend {
public:
    explicit OpenGLBackend(std::shared_ptr<GlContext> context) : context_(std::move(context)) {}
    ~OpenGLBackend() override;

    testing::d3d9::BackendKind kind() const override { return testing::d3d9::BackendKind::OpenGL; }
    // What the context's textures, renderbuffers and viewports all reach.
    UINT maxSurfaceSize() override;

    // Objects are made with their resources; programs go with either shader.
    void created(Surface & surface) override;
    void created(Texture & texture) override;
    void created(CubeTexture & texture) override;
    void created(VertexBuffer & buffer) override;
    void created(IndexBuffer & buffer) override;
    HRESULT created(VertexShader & shader, std::string & refusal) override;
    HRESULT created(PixelShader & shader, std::string & refusal) override;
    void destroyed(Counted & object) override;
    void evicted(Counted & object) override;
    void updated(Surface & surface, RECT const & area) override;
    void updated(Counted & object, BufferMemory const & memory, UINT offset, UINT size, DWORD flags) override;
    void readback(Surface & surface) override;
    HRESULT clear(ClearCall const & call) override;
    HRESULT draw(DrawCall const & call) override;
    HRESULT present(Surface & backBuffer, HWND window) override;
    HRESULT getRenderTargetData(Surface & from, Surface & to) override;
    HRESULT updateSurface(Surface & from, RECT const & area, Surface & to, POINT point) override;
    HRESULT stretchRect(Surface & from, RECT const & fromRect, Surface & to, RECT const & toRect,
                        D3DTEXTUREFILTERTYPE filter) override;

private:
    // Resources (gl_resources.cpp).
    Storage storageOf(Surface & surface, bool create);
    void upload(Surface & surface, Storage const & storage, RECT const & area);
    // Every level of a texture, or the one surface of its own.
    void uploadAll(GlTexture & texture, TextureLevels * levels, Surface * own);
    GLuint framebufferFor(Storage const & color, Storage const & depth, Storage const * more = nullptr,
                          UINT moreCount = 0);
    bool bindRead(Storage const & storage);
    HRESULT bindTargets(Surface * const * targets, UINT count, Surface * depthStencil);
    void markRendered(bool color);
    GlBuffer * bufferOf(Counted & object, BufferMemory const & memory);
    GlTexture * stageTexture(IDirect3DBaseTexture9 * texture);

    // Programs (gl_programs.cpp).
    Program * fixedFunctionProgram(DrawCall const & call, uint8_t const kinds[kStages]);
    // Both shaders compiled, with the pixel epilogue's key; null when they do not link.
    Program * shaderProgram(VertexShader & vertexShader, PixelShader & pixelShader, uint32_t epilogue);
    // One compiled shader with the generated other half of the pipeline
    // (epilogue: for a pixel shader).
    Program * mixedProgram(DrawCall const & call, uint8_t const kinds[kStages], Counted & shader,
                           ShaderCode const & code, bool vertex, uint32_t epilogue);
    void locateShader(Program & program, ShaderCode const & code);
    // A stage's text, and the GL shader already compiled from it (0: none).
    struct StageSource {
        std::string const & text;
        GLuint compiled = 0;
    };
    // 0 with GL's message in `log` when a stage does not compile or the pair does not link.
    GLuint link(StageSource vertex, StageSource fragment, std::string & log);
    GLuint link(std::string const & vertex, std::string const & fragment, std::string & log) {
        return link(StageSource{vertex}, StageSource{fragment}, log);
    }
    // A stage of a shader object's program: its code's text, `text` (the
    // code with an epilogue, say), with the GL shader kept for it when the two are one.
    StageSource stageOf(Counted & shader, ShaderCode const & code, std::string const & text);
    GlShader & shaderObject(Counted & shader);
    HRESULT compileCreated(Counted & shader, std::shared_ptr<ShaderCode const> const & code, bool vertex,
                           std::string & refusal);
    // One console line for a pair (a shader with the fixed half: 0) that does not link.
    void reportLinkFailure(uint32_t vertex, uint32_t pixel, std::string const & log);
    void forgetShader(uint32_t id);

    // State (gl_draw.cpp): each group compared with what was last sent.
    void applyState(DrawCall const & call);
    void applySampler(unsigned unit, GlTexture & texture, DWORD const * sampler);
    void applyTextures(DeviceState const & state, uint8_t kinds[kStages]);
    void applyUniforms(Program & program, DeviceState const & state);
    // Fog, material and pixel values: the fixed pipeline's and a pixel epilogue's.
    void applyFixedValues(Program & program, DeviceState const & state);
    void applyVertexInput(DrawCall const & call);
    // GL state changed by clears and copies behind the groups' backs.
    void forgetGroups() { groupsKnown_ = false; }

    // GL errors: after every call in debug builds or after an error was
    // seen; otherwise once a frame.
    HRESULT check(char const * what);
    HRESULT endFrame();
    HRESULT checkCall(char const * what) { return checkEveryCall_ ? check(what) : D3D_OK; }

    std::shared_ptr<GlContext> context_;
    std::unordered_map<FixedFunctionKey, Program, FixedFunctionKeyHash> programs_;
    FixedFunctionKey lastKey_;
    Program * lastFixedProgram_ = nullptr;
    // By the shaders' ids and the pixel epilogue; a program that did not link has name 0.
    struct PairKey {
        uint32_t vertex, pixel, epilogue;
        bool operator==(PairKey const & o) const {
            return vertex == o.vertex && pixel == o.pixel && epilogue == o.epilogue;
        }
    };
    struct PairKeyHash {
        size_t operator()(PairKey const & k) const {
            return (static_cast<size_t>(k.vertex) << 32 | k.pixel) * 31 + k.epilogue;
        }
    };
    std::unordered_map<PairKey, Program, PairKeyHash> shaderPrograms_;
    // By a compiled shader's id, the generated half's key and the pixel epilogue.
    struct MixedKey {
        uint32_t shader;
        FixedFunctionKey key;
        uint32_t epilogue;
        bool operator==(MixedKey const & o) const {
            return shader == o.shader && epilogue == o.epilogue && key == o.key;
        }
    };
    struct MixedKeyHash {
        size_t operator()(MixedKey const & k) const {
            return (FixedFunctionKeyHash()(k.key) * 31 + k.shader) * 31 + k.epilogue;
        }
    };
    std::unordered_map<MixedKey, Program, MixedKeyHash> mixedPrograms_;
    MixedKey lastMixedKey_{};
    Program * lastMixedProgram_ = nullptr;
    uint32_t nextShaderId_ = 1;
    // Pairs whose link failure the console was told of.
    std::set<std::pair<uint32_t, uint32_t>> reportedLinkFailures_;
    std::vector<Attribute> attributeScratch_, boundAttributes_;
    bool warnedNoShaderCode_ = false;
#ifdef NDEBUG
    bool checkEveryCall_ = false;
#else
    bool checkEveryCall_ = true;
#endif

    // The groups of Direct3D state as last sent.
    bool groupsKnown_ = false;
    std::array<DWORD, 11> blend_{};
    std::array<DWORD, 18> depthStencil_{};
    std::array<DWORD, 5> raster_{};
    std::array<DWORD, 11> viewportScissor_{};
    Versioned<FixedTransforms> transforms_;
    Versioned<std::array<D3DMATRIX, kStages>> textureMatrices_;
    Versioned<FixedVertexValues> vertexValues_;
    Versioned<FixedPixelValues> pixelValues_;
    Versioned<D3DVIEWPORT9> viewport_;
    D3DMATRIX worldView_{}, worldViewProjection_{};
    UINT maxSurfaceSize_ = 0;   // asked of the context once
    // Render targets of the last draw, and where they live.
    Surface * lastTargets_[4] = {};
    Surface * lastDepth_ = nullptr;
    UINT lastTargetCount_ = 0;
    GLuint lastFramebuffer_ = 0;
    GlTexture * renderedTextures_[4] = {};
    size_t renderedSlots_[4] = {};
};

}  // namespace d3d9
}  // namespace platform
