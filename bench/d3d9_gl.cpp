// The Direct3D 9 device on its OpenGL backend against the same scene written
// directly against OpenGL, in one process on whatever EGL gives (llvmpipe
// headless). Direct GL gets the device's own generated program, its uniform
// values and the same GL state, and sets per draw only what changes per draw:
// the texture, the world matrix and the depth function.
//
// Contexts, resources and programs are made and both sides drawn a few frames
// before any timing (llvmpipe compiles its shader variants on the first
// frames). Each repetition then times frames of both sides, alternating which
// goes first; the reported ratios (device / direct) are medians over the
// repetitions, of wall time and of the calling thread's CPU time apart
// (llvmpipe rasterises on threads of its own).
//
// Cases: CpuBound, 10,000 draws of 2 triangles into 64x64, where the cost per
// draw is all there is; Heavy, 1,000 draws of 100 lit, textured triangles at
// 800x600.
#include <benchmark/benchmark.h>
#include <d3d9.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "platform/testing.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <string>
#include <vector>

namespace t = platform::testing::d3d9;

namespace {

// The 40 × 25 layout gives 1,000 cells. worldOf wraps the row by kRows, so CpuBound's 10,000
// objects cover the same cells ten times.
constexpr int kColumns = 40, kRows = 25;
// Draw i uses texture i % 4, so consecutive draws always bind a different texture.
constexpr int kTextures = 4;
constexpr int kWarmUpFrames = 5;
// Fifteen ratios per case; median then picks the eighth smallest, at index 7.
constexpr int kRepetitions = 15;
// Both coverage checks compare only the low 24 bits against this value, ignoring alpha.
constexpr DWORD kClearColor = 0xFF203040;

// Field order matters, because the cases fill this struct by aggregate initialisation.
struct Scene {
    int objects;
    int quadsX, quadsY;   // 2 triangles a quad
    UINT width, height;
    int framesPerTiming;   // some 70-100 ms, so that one timing outlasts scheduling noise
    // CpuBound's 1 × 1 quads give 4 vertices and 6 indices per object; Heavy's 10 × 5 give 66
    // vertices and 300 indices, which is 100 triangles.
    int verticesPerObject() const { return (quadsX + 1) * (quadsY + 1); }
    int indicesPerObject() const { return quadsX * quadsY * 6; }
};

// 32 bytes per vertex, with the normal at byte 12 and the texture coordinates at byte 24; the
// direct side's attribute offsets use the same values.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
// The FVF bits list position, normal and one texture coordinate set in the same order as Vertex.
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// One patch (unit square) of the grid, the same for every object.
std::vector<Vertex> patchVertices(Scene const & scene) {
    std::vector<Vertex> vertices;
    for (int y = 0; y <= scene.quadsY; ++y)
        for (int x = 0; x <= scene.quadsX; ++x) {
            float u = static_cast<float>(x) / scene.quadsX, v = static_cast<float>(y) / scene.quadsY;
            // Positions run from (0, 0) to (1, -1) at depth 0.5, with the normal toward −z and
            // texture coordinates matching the grid position.
            vertices.push_back({u, -v, 0.5f, 0, 0, -1, u, v});
        }
    return vertices;
}

std::vector<uint16_t> patchIndices(Scene const & scene) {
    std::vector<uint16_t> indices;
    for (int y = 0; y < scene.quadsY; ++y)
        for (int x = 0; x < scene.quadsX; ++x) {
            // a is a quad's top-left corner, b its right neighbour, c the corner below a, and d
            // the corner below b. The quad becomes triangles a-b-c and c-b-d.
            uint16_t a = static_cast<uint16_t>(y * (scene.quadsX + 1) + x), b = static_cast<uint16_t>(a + 1),
                     c = static_cast<uint16_t>(a + scene.quadsX + 1), d = static_cast<uint16_t>(c + 1);
            indices.insert(indices.end(), {a, b, c, c, b, d});
        }
    return indices;
}

std::vector<DWORD> texturePixels(int which) {
    std::vector<DWORD> pixels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pixels[y * 64 + x] = 0xFF000000u | static_cast<DWORD>(((x * 4 + which * 60) & 0xFF) << 16) |
                                 static_cast<DWORD>(((y * 4) & 0xFF) << 8) | static_cast<DWORD>((x ^ y) * 4 & 0xFF);
    return pixels;
}

// Object i's world matrix: a cell of the 40 x 25 layout over clip space (row vectors).
D3DMATRIX worldOf(int i) {
    // A cell is 2 / 40 = 0.05 wide and 2 / 25 = 0.08 tall in clip space.
    float w = 2.0f / kColumns, h = 2.0f / kRows;
    D3DMATRIX m{};
    m.m[0][0] = w * 1.2f;   // overlapping a little, so depth tests matter
    m.m[1][1] = h * 1.2f;
    m.m[2][2] = 1.0f;
    // Example: i = 41 lands in column 1 and row 1, giving x = −0.95, y = 0.92 and z offset (41 %
    // 7) × 0.05 = 0.3.
    m.m[3][0] = -1.0f + (i % kColumns) * w;
    m.m[3][1] = 1.0f - (i / kColumns % kRows) * h;
    m.m[3][2] = (i % 7) * 0.05f;
    m.m[3][3] = 1.0f;
    return m;
}

// Share of the frame's pixels not left at the clear colour: both sides must cover the same.
double covered(GLsizei width, GLsizei height) {
    // Reads whichever framebuffer is bound in the current context; DirectSide calls it with its
    // own framebuffer bound.
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    size_t drawn = 0;
    for (DWORD p : pixels)
        if ((p & 0xFFFFFFu) != (kClearColor & 0xFFFFFFu)) ++drawn;
    return static_cast<double>(drawn) / pixels.size();
}

HWND window() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000)); }

// The device's side: everything made once; frame() draws one frame and waits for GL.
class DeviceSide {
public:
    explicit DeviceSide(Scene const & scene) : scene_(scene) {
        // The backend is chosen before Direct3DCreate9, so the device created below should use
        // OpenGL; the constructor checks this after CreateDevice.
        t::setBackendChoice(t::BackendChoice::OpenGL);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = scene.width;
        pp.BackBufferHeight = scene.height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window();
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;   // read once at the end, to compare coverage
        // On any failure ok_ stays false and the constructor returns; the destructor releases only
        // what was created.
        if (d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_) !=
                D3D_OK ||
            t::backendOf(device_) != t::BackendKind::OpenGL)
            return;
        std::vector<Vertex> patch = patchVertices(scene);
        std::vector<uint16_t> indices = patchIndices(scene);
        // The vertex buffer holds one copy of the patch per object, while the index buffer holds a
        // single patch. Each draw picks its copy through the base vertex index. Heavy: 66 × 1,000
        // vertices × 32 bytes = 2,112,000 bytes.
        UINT vertices = static_cast<UINT>(patch.size()) * static_cast<UINT>(scene.objects);
        device_->CreateVertexBuffer(vertices * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &vb_,
                                    nullptr);
        // Two bytes per index, matching D3DFMT_INDEX16.
        device_->CreateIndexBuffer(static_cast<UINT>(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                   D3DPOOL_MANAGED, &ib_, nullptr);
        void * data = nullptr;
        // Offset 0 and size 0 lock the whole buffer.
        vb_->Lock(0, 0, &data, 0);
        for (int i = 0; i < scene.objects; ++i)
            std::memcpy(static_cast<Vertex *>(data) + static_cast<size_t>(i) * patch.size(), patch.data(),
                        patch.size() * sizeof(Vertex));
        vb_->Unlock();
        ib_->Lock(0, 0, &data, 0);
        std::memcpy(data, indices.data(), indices.size() * 2);
        ib_->Unlock();
        for (int i = 0; i < kTextures; ++i) {
            device_->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures_[i], nullptr);
            D3DLOCKED_RECT locked;
            textures_[i]->LockRect(0, &locked, nullptr, 0);
            std::vector<DWORD> pixels = texturePixels(i);
            for (int y = 0; y < 64; ++y)
                std::memcpy(static_cast<BYTE *>(locked.pBits) + y * locked.Pitch, &pixels[y * 64], 64 * 4);
            textures_[i]->UnlockRect(0);
        }
        D3DMATERIAL9 material{};
        material.Diffuse = material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        material.Emissive = {0.1f, 0.1f, 0.1f, 0.0f};
        device_->SetMaterial(&material);
        // Everything else is set once here; frame() changes only the texture, the world matrix and
        // ZFUNC on each draw.
        device_->SetRenderState(D3DRS_LIGHTING, TRUE);
        device_->SetRenderState(D3DRS_AMBIENT, 0xFFC0C0C0);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device_->SetFVF(kFvf);
        device_->SetStreamSource(0, vb_, 0, sizeof(Vertex));
        device_->SetIndices(ib_);
        ok_ = true;
    }

    ~DeviceSide() {
        if (device_) {
            // Unbinding first drops the device's own references to the texture and buffers before
            // they are released below.
            device_->SetTexture(0, nullptr);
            device_->SetStreamSource(0, nullptr, 0, 0);
            device_->SetIndices(nullptr);
        }
        for (IDirect3DTexture9 * texture : textures_)
            if (texture) texture->Release();
        if (vb_) vb_->Release();
        if (ib_) ib_->Release();
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
    }

    bool ok() const { return ok_; }

    void frame() {
        device_->BeginScene();
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, 1.0f, 0);
        UINT vertices = static_cast<UINT>(scene_.verticesPerObject());
        UINT triangles = static_cast<UINT>(scene_.indicesPerObject() / 3);
        for (int i = 0; i < scene_.objects; ++i) {
            D3DMATRIX world = worldOf(i);
            device_->SetTexture(0, textures_[i % kTextures]);
            device_->SetTransform(D3DTS_WORLD, &world);
            // Cells overlap and their depths differ, so alternating between less and less-or-equal
            // changes state on every draw.
            device_->SetRenderState(D3DRS_ZFUNC, i % 2 ? D3DCMP_LESSEQUAL : D3DCMP_LESS);
            // BaseVertexIndex i × vertices selects object i's copy; the indices 0 to vertices − 1
            // then address only that copy.
            device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(i * vertices), 0, vertices, 0,
                                          triangles);
        }
        device_->EndScene();
        device_->Present(nullptr, nullptr, nullptr, nullptr);
        glFinish();   // the device's context is current after its calls
    }

    // The back buffer's coverage, read through the device.
    double coverage() {
        IDirect3DSurface9 * back = nullptr;
        device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DLOCKED_RECT locked;
        size_t drawn = 0;
        // If the lock fails, drawn stays 0. Coverage then reads 0, and runCase skips the case for
        // a mismatch unless direct GL also covers nothing.
        if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            for (UINT y = 0; y < scene_.height; ++y)
                for (UINT x = 0; x < scene_.width; ++x) {
                    DWORD p = reinterpret_cast<DWORD const *>(static_cast<BYTE const *>(locked.pBits) +
                                                              static_cast<size_t>(y) * locked.Pitch)[x];
                    if ((p & 0xFFFFFFu) != (kClearColor & 0xFFFFFFu)) ++drawn;
                }
            back->UnlockRect();
        }
        back->Release();
        return static_cast<double>(drawn) / (static_cast<double>(scene_.width) * scene_.height);
    }

private:
    Scene scene_;
    bool ok_ = false;
    IDirect3D9 * d3d_ = nullptr;
    IDirect3DDevice9 * device_ = nullptr;
    IDirect3DVertexBuffer9 * vb_ = nullptr;
    IDirect3DIndexBuffer9 * ib_ = nullptr;
    IDirect3DTexture9 * textures_[kTextures] = {};
};

// The program the device drew with last: its sources and every uniform's value.
struct ProgramCopy {
    std::string vertex, fragment;
    struct Uniform {
        std::string name;
        GLenum type;
        GLint size;
        std::vector<float> floats;
        std::vector<GLint> ints;
    };
    std::vector<Uniform> uniforms;
};

// Read in the device's context, which is current.
ProgramCopy copyCurrentProgram() {
    ProgramCopy copy;
    GLint program = 0;
    // Read after the warm-up frames, so the device's last program is current. With no program the
    // copy stays empty, and DirectSide then reports not ok.
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (!program) return copy;
    GLuint shaders[2] = {};
    GLsizei count = 0;
    glGetAttachedShaders(static_cast<GLuint>(program), 2, &count, shaders);
    for (GLsizei i = 0; i < count; ++i) {
        GLint type = 0, length = 0;
        glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
        glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
        // The reported length includes the terminator; at least one byte keeps data() writable.
        // The resize then cuts the string at the first null.
        std::string source(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetShaderSource(shaders[i], length, nullptr, source.data());
        source.resize(std::strlen(source.c_str()));
        (type == GL_VERTEX_SHADER ? copy.vertex : copy.fragment) = source;
    }
    GLint uniforms = 0;
    glGetProgramiv(static_cast<GLuint>(program), GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint i = 0; i < uniforms; ++i) {
        char name[256];
        ProgramCopy::Uniform u;
        glGetActiveUniform(static_cast<GLuint>(program), static_cast<GLuint>(i), sizeof(name), nullptr, &u.size,
                           &u.type, name);
        u.name = name;
        // Array uniforms report names like x[0]; the base without the bracket rebuilds each
        // element's name.
        std::string base = u.name.substr(0, u.name.find('['));
        for (GLint element = 0; element < u.size; ++element) {
            std::string at = u.size > 1 ? base + "[" + std::to_string(element) + "]" : u.name;
            GLint location = glGetUniformLocation(static_cast<GLuint>(program), at.c_str());
            // Samplers, ints and bools are read as one int each; any other type is read as 16
            // floats.
            if (u.type == GL_SAMPLER_2D || u.type == GL_SAMPLER_CUBE || u.type == GL_INT || u.type == GL_BOOL) {
                GLint value = 0;
                glGetUniformiv(static_cast<GLuint>(program), location, &value);
                u.ints.push_back(value);
            } else {
                float values[16] = {};
                glGetUniformfv(static_cast<GLuint>(program), location, values);
                // Every float element takes 16 slots, whatever its type, so element e starts at e
                // × 16; DirectSide reads it back with that stride.
                u.floats.insert(u.floats.end(), values, values + 16);
            }
        }
        copy.uniforms.push_back(u);
    }
    return copy;
}

// No status is read here; a shader that fails to compile shows up as the failed link DirectSide
// checks.
GLuint compile(GLenum type, std::string const & source) {
    GLuint shader = glCreateShader(type);
    char const * text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// The same scene written directly against GL in a context of its own.
class DirectSide {
public:
    DirectSide(Scene const & scene, ProgramCopy const & copy) : scene_(scene) {
        // The surfaceless platform gives a display with no window. Drawing goes into the
        // framebuffer object built below.
        display_ = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major, minor;
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor) || !eglBindAPI(EGL_OPENGL_API))
            return;
        EGLint const attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        // No config and no surfaces are used; the context is made current with EGL_NO_SURFACE.
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        // An empty vertex source means copyCurrentProgram found no program, so ok_ stays false.
        if (context_ == EGL_NO_CONTEXT || copy.vertex.empty()) return;
        makeCurrent();
        GLsizei width = static_cast<GLsizei>(scene.width), height = static_cast<GLsizei>(scene.height);
        // The device's GL state: its clip space and faces, a depth test, no culling or blending.
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        // Clockwise front faces match the device's winding; with culling off they matter only to
        // face-dependent shading.
        glFrontFace(GL_CW);
        glGenTextures(1, &color_);
        glBindTexture(GL_TEXTURE_2D, color_);
        // The colour target is BGRA with no initial data; covered() reads it back in the same
        // format.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
        glViewport(0, 0, width, height);
        glEnable(GL_DEPTH_TEST);

        program_ = glCreateProgram();
        glAttachShader(program_, compile(GL_VERTEX_SHADER, copy.vertex));
        glAttachShader(program_, compile(GL_FRAGMENT_SHADER, copy.fragment));
        glLinkProgram(program_);
        GLint linked = GL_FALSE;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        // A failed link leaves ok_ false, so runCase skips the case.
        if (!linked) return;
        glUseProgram(program_);
        for (ProgramCopy::Uniform const & u : copy.uniforms) {
            std::string base = u.name.substr(0, u.name.find('['));
            for (GLint element = 0; element < u.size; ++element) {
                std::string at = u.size > 1 ? base + "[" + std::to_string(element) + "]" : u.name;
                GLint location = glGetUniformLocation(program_, at.c_str());
                if (!u.ints.empty()) {
                    // Samplers get the same texture unit the device used; ints and bools get their
                    // values back.
                    glUniform1i(location, u.ints[static_cast<size_t>(element)]);
                    continue;
                }
                // Every float element is 16 floats wide in the copy, whatever its GL type.
                float const * f = &u.floats[static_cast<size_t>(element) * 16];
                switch (u.type) {
                case GL_FLOAT: glUniform1fv(location, 1, f); break;
                case GL_FLOAT_VEC2: glUniform2fv(location, 1, f); break;
                case GL_FLOAT_VEC3: glUniform3fv(location, 1, f); break;
                case GL_FLOAT_VEC4: glUniform4fv(location, 1, f); break;
                case GL_FLOAT_MAT4: glUniformMatrix4fv(location, 1, GL_FALSE, f); break;
                default: return;   // a type the copy does not know: no fair comparison
                }
            }
        }
        // These two are overwritten on every draw. If the program lacks either name, the location
        // is −1, and GL ignores uniform calls made with it.
        worldViewProjection_ = glGetUniformLocation(program_, "uWorldViewProj");
        worldView_ = glGetUniformLocation(program_, "uWorldView");

        std::vector<Vertex> patch = patchVertices(scene);
        std::vector<uint16_t> indices = patchIndices(scene);
        std::vector<Vertex> all;
        // The same per-object copies of the patch as the device's vertex buffer, so base vertex i
        // × vertices addresses the same data.
        for (int i = 0; i < scene.objects; ++i) all.insert(all.end(), patch.begin(), patch.end());
        glGenVertexArrays(1, &vertexArray_);
        glBindVertexArray(vertexArray_);
        glGenBuffers(2, buffers_);
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(Vertex)), all.data(),
                     GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                     GL_DYNAMIC_DRAW);
        // The device's attribute locations: position 0, normal 3, texture coordinates 8.
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(12));
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(24));
        glGenTextures(kTextures, textures_);
        for (int i = 0; i < kTextures; ++i) {
            glBindTexture(GL_TEXTURE_2D, textures_[i]);
            std::vector<DWORD> pixels = texturePixels(i);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // A single level with linear filtering needs no mipmaps for the texture to be
            // complete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        // This must produce exactly kClearColor's 24 colour bits, or covered() would count
        // background pixels as drawn.
        glClearColor(0.125f, 0.1875f, 0.25f, 1.0f);
        glClearDepth(1.0);
        ok_ = true;
    }

    ~DirectSide() {
        // Without a context nothing was created, so there is nothing to delete.
        if (context_ == EGL_NO_CONTEXT) return;
        makeCurrent();
        if (textures_[0]) glDeleteTextures(kTextures, textures_);
        if (buffers_[0]) glDeleteBuffers(2, buffers_);
        if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
        if (program_) glDeleteProgram(program_);
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (depth_) glDeleteRenderbuffers(1, &depth_);
        if (color_) glDeleteTextures(1, &color_);
        // The context is released from the thread before being destroyed.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }

    bool ok() const { return ok_; }
    // frame() and coverage() call this first, because the device's context is current after its
    // own calls.
    void makeCurrent() { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }

    void frame() {
        makeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GLsizei indices = scene_.indicesPerObject();
        GLint vertices = scene_.verticesPerObject();
        for (int i = 0; i < scene_.objects; ++i) {
            // View and projection are the identity: world view projection is the world.
            D3DMATRIX world = worldOf(i);
            glBindTexture(GL_TEXTURE_2D, textures_[i % kTextures]);
            glUniformMatrix4fv(worldViewProjection_, 1, GL_FALSE, &world.m[0][0]);
            glUniformMatrix4fv(worldView_, 1, GL_FALSE, &world.m[0][0]);
            // The same alternation as the device's ZFUNC, so both sides change depth state on
            // every draw.
            glDepthFunc(i % 2 ? GL_LEQUAL : GL_LESS);
            // The base vertex i × vertices matches the device's BaseVertexIndex for object i.
            glDrawElementsBaseVertex(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, nullptr, i * vertices);
        }
        // Waiting here, as the device's frame() does, puts llvmpipe's rasterising inside each
        // side's wall time.
        glFinish();
    }

    double coverage() {
        makeCurrent();
        return covered(static_cast<GLsizei>(scene_.width), static_cast<GLsizei>(scene_.height));
    }

private:
    Scene scene_;
    bool ok_ = false;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint color_ = 0, depth_ = 0, framebuffer_ = 0, program_ = 0, vertexArray_ = 0;
    GLuint buffers_[2] = {}, textures_[kTextures] = {};
    GLint worldViewProjection_ = -1, worldView_ = -1;
};

struct Times {
    double wall = 0, cpu = 0;   // seconds
};

// CPU time of the calling thread only; llvmpipe's rasteriser threads are not counted.
double threadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

template <class Side>
Times timeFrames(Side & side, int frames) {
    auto wallStart = std::chrono::steady_clock::now();
    double cpuStart = threadSeconds();
    for (int i = 0; i < frames; ++i) side.frame();
    Times times;
    times.cpu = threadSeconds() - cpuStart;
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return times;
}

// Takes a copy and sorts it. For an even count this returns the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void runCase(benchmark::State & state, Scene const & scene) {
    // llvmpipe copies its fragment state (some 33 KB) into fresh scene memory
    // at every texture change and frees it a scene later. With the heap given
    // back to the kernel and faulted in again at whatever moment the threads
    // happen to free, page faults rather than either side decide the times.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    DeviceSide device(scene);
    if (!device.ok()) {
        state.SkipWithError("no OpenGL backend here");
        return;
    }
    // The device must have drawn before its program can be copied, and its first frames also
    // absorb llvmpipe's shader compiles.
    for (int i = 0; i < kWarmUpFrames; ++i) device.frame();
    ProgramCopy program = copyCurrentProgram();
    DirectSide direct(scene, program);
    if (!direct.ok()) {
        state.SkipWithError("the direct GL side could not be set up with the device's program");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) direct.frame();

    std::vector<double> wallRatios, cpuRatios, deviceDraw, directDraw;
    // Turns a timing's wall seconds into microseconds per draw. CpuBound: 1e6 / (10,000 × 2) = 50,
    // so 0.08 s gives 4 µs a draw; for Heavy the factor is about 166.7.
    double perDraw = 1e6 / (static_cast<double>(scene.objects) * scene.framesPerTiming);   // s -> us a draw
    for (auto _ : state) {
        double timed = 0;
        for (int repetition = 0; repetition < kRepetitions; ++repetition) {
            Times d, g;
            // Even repetitions time the device first and odd ones direct GL first, so neither side
            // always inherits the other's leftovers.
            if (repetition % 2 == 0) {
                d = timeFrames(device, scene.framesPerTiming);
                g = timeFrames(direct, scene.framesPerTiming);
            } else {
                g = timeFrames(direct, scene.framesPerTiming);
                d = timeFrames(device, scene.framesPerTiming);
            }
            wallRatios.push_back(d.wall / g.wall);
            cpuRatios.push_back(d.cpu / g.cpu);
            deviceDraw.push_back(d.wall * perDraw);
            directDraw.push_back(g.wall * perDraw);
            // Only the device's wall time goes into the manual iteration time; the comparison
            // lives in the counters.
            timed += d.wall;
        }
        state.SetIterationTime(timed);
    }
    state.counters["wall_ratio"] = median(wallRatios);
    state.counters["cpu_ratio"] = median(cpuRatios);
    state.counters["wall_ratio_min"] = *std::min_element(wallRatios.begin(), wallRatios.end());
    state.counters["wall_ratio_max"] = *std::max_element(wallRatios.begin(), wallRatios.end());
    state.counters["device_us_draw"] = median(deviceDraw);
    state.counters["direct_us_draw"] = median(directDraw);
    // Read after timing, so each side's coverage reflects the last frame it drew.
    double deviceCovered = device.coverage(), directCovered = direct.coverage();
    state.counters["device_covered"] = deviceCovered;
    state.counters["direct_covered"] = directCovered;
    // A ratio between two different pictures would say nothing.
    if (deviceCovered != directCovered) state.SkipWithError("the device and direct GL drew different pictures");
}

// 10,000 objects of one quad (2 triangles) into 64 × 64, with 2 frames per timing.
void CpuBound(benchmark::State & state) { runCase(state, Scene{10000, 1, 1, 64, 64, 2}); }
// 1,000 objects of 10 × 5 quads (100 triangles) into 800 × 600, with 6 frames per timing.
void Heavy(benchmark::State & state) { runCase(state, Scene{1000, 10, 5, 800, 600, 6}); }

}  // namespace

// A single iteration holds all 15 repetitions; with manual time, the reported time is what
// SetIterationTime was given.
BENCHMARK(CpuBound)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Heavy)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
