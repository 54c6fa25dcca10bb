// The Direct3D 9 device on its OpenGL backend against the same scene written
// directly against OpenGL in the same run: about 100,000 textured, lit
// triangles in 1,000 draw calls, each with a texture, a world matrix and a
// depth function of its own, at 800x600 and 1024x768 on whatever EGL gives
// (llvmpipe headless). Compare DeviceScene with DirectGLScene of the same
// size: the device's overhead is their ratio. Frames end when GL finished.
#include <benchmark/benchmark.h>
#include <d3d9.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "platform/testing.h"

#include <cstring>
#include <vector>

namespace t = platform::testing::d3d9;

namespace {

constexpr int kObjects = 1000;
constexpr int kColumns = 40, kRows = 25;
constexpr int kQuadsX = 10, kQuadsY = 5;   // 100 triangles an object
constexpr int kVerticesPerObject = (kQuadsX + 1) * (kQuadsY + 1);
constexpr int kIndicesPerObject = kQuadsX * kQuadsY * 6;
constexpr int kTextures = 4;

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// One patch (unit square) of the grid, the same for every object.
std::vector<Vertex> patchVertices() {
    std::vector<Vertex> vertices;
    for (int y = 0; y <= kQuadsY; ++y)
        for (int x = 0; x <= kQuadsX; ++x) {
            float u = static_cast<float>(x) / kQuadsX, v = static_cast<float>(y) / kQuadsY;
            vertices.push_back({u, -v, 0.5f, 0, 0, -1, u, v});
        }
    return vertices;
}

std::vector<uint16_t> patchIndices() {
    std::vector<uint16_t> indices;
    for (int y = 0; y < kQuadsY; ++y)
        for (int x = 0; x < kQuadsX; ++x) {
            uint16_t a = static_cast<uint16_t>(y * (kQuadsX + 1) + x), b = static_cast<uint16_t>(a + 1),
                     c = static_cast<uint16_t>(a + kQuadsX + 1), d = static_cast<uint16_t>(c + 1);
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
    float w = 2.0f / kColumns, h = 2.0f / kRows;
    D3DMATRIX m{};
    m.m[0][0] = w * 1.2f;   // overlapping a little, so depth tests matter
    m.m[1][1] = h * 1.2f;
    m.m[2][2] = 1.0f;
    m.m[3][0] = -1.0f + (i % kColumns) * w;
    m.m[3][1] = 1.0f - (i / kColumns % kRows) * h;
    m.m[3][2] = (i % 7) * 0.05f;
    m.m[3][3] = 1.0f;
    return m;
}

// Share of the frame's pixels not left at the clear colour: both scenes must cover the same.
double covered(GLsizei width, GLsizei height, DWORD clearColor) {
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    size_t drawn = 0;
    for (DWORD p : pixels)
        if ((p & 0xFFFFFFu) != (clearColor & 0xFFFFFFu)) ++drawn;
    return static_cast<double>(drawn) / pixels.size();
}

HWND window() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000)); }

void DeviceScene(benchmark::State & state) {
    t::setBackendChoice(t::BackendChoice::OpenGL);
    UINT width = static_cast<UINT>(state.range(0)), height = static_cast<UINT>(state.range(1));
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window();
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice9 * device = nullptr;
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, window(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device) != D3D_OK ||
        t::backendOf(device) != t::BackendKind::OpenGL) {
        state.SkipWithError("no OpenGL backend here");
        if (device) device->Release();
        d3d->Release();
        return;
    }
    std::vector<Vertex> patch = patchVertices();
    std::vector<uint16_t> indices = patchIndices();
    IDirect3DVertexBuffer9 * vb = nullptr;
    IDirect3DIndexBuffer9 * ib = nullptr;
    device->CreateVertexBuffer(static_cast<UINT>(patch.size() * sizeof(Vertex) * kObjects), D3DUSAGE_WRITEONLY,
                               D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, D3DPOOL_MANAGED, &vb, nullptr);
    device->CreateIndexBuffer(static_cast<UINT>(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                              D3DPOOL_MANAGED, &ib, nullptr);
    void * data = nullptr;
    vb->Lock(0, 0, &data, 0);
    for (int i = 0; i < kObjects; ++i)
        std::memcpy(static_cast<Vertex *>(data) + i * kVerticesPerObject, patch.data(), patch.size() * sizeof(Vertex));
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices.data(), indices.size() * 2);
    ib->Unlock();
    IDirect3DTexture9 * textures[kTextures] = {};
    for (int i = 0; i < kTextures; ++i) {
        device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[i], nullptr);
        D3DLOCKED_RECT locked;
        textures[i]->LockRect(0, &locked, nullptr, 0);
        std::vector<DWORD> pixels = texturePixels(i);
        for (int y = 0; y < 64; ++y)
            std::memcpy(static_cast<BYTE *>(locked.pBits) + y * locked.Pitch, &pixels[y * 64], 64 * 4);
        textures[i]->UnlockRect(0);
    }
    D3DMATERIAL9 material{};
    material.Diffuse = material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Emissive = {0.1f, 0.1f, 0.1f, 0.0f};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFFC0C0C0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetIndices(ib);
    int64_t frames = 0;
    for (auto _ : state) {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        for (int i = 0; i < kObjects; ++i) {
            D3DMATRIX world = worldOf(i);
            device->SetTexture(0, textures[i % kTextures]);
            device->SetTransform(D3DTS_WORLD, &world);
            device->SetRenderState(D3DRS_ZFUNC, i % 2 ? D3DCMP_LESSEQUAL : D3DCMP_LESS);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, i * kVerticesPerObject, 0, kVerticesPerObject, 0,
                                         kIndicesPerObject / 3);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        glFinish();   // the device's context is current after its calls
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["covered"] = covered(static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0xFF203040);
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    for (IDirect3DTexture9 * texture : textures) texture->Release();
    vb->Release();
    ib->Release();
    device->Release();
    d3d->Release();
}

char const * const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec3 aNormal;
layout(location = 8) in vec2 aTex;
uniform mat4 uWorld;
uniform vec4 uLight;
out vec4 vColor;
out vec2 vTex;
void main() {
    gl_Position = uWorld * vec4(aPosition, 1.0);
    vColor = vec4(uLight.rgb, 1.0);
    vTex = aTex;
}
)";

char const * const kFragmentShader = R"(#version 330 core
in vec4 vColor;
in vec2 vTex;
uniform sampler2D uTexture;
out vec4 oColor;
void main() { oColor = texture(uTexture, vTex) * vColor; }
)";

GLuint compile(GLenum type, char const * source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void DirectGLScene(benchmark::State & state) {
    GLsizei width = static_cast<GLsizei>(state.range(0)), height = static_cast<GLsizei>(state.range(1));
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major, minor;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API)) {
        state.SkipWithError("no EGL here");
        return;
    }
    EGLint const attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        state.SkipWithError("no OpenGL 3.3 core context here");
        return;
    }
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    GLuint color, depth, fbo;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);

    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragmentShader));
    glLinkProgram(program);
    glUseProgram(program);
    GLint worldAt = glGetUniformLocation(program, "uWorld"), lightAt = glGetUniformLocation(program, "uLight");
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);

    std::vector<Vertex> patch = patchVertices();
    std::vector<uint16_t> indices = patchIndices();
    std::vector<Vertex> all;
    for (int i = 0; i < kObjects; ++i) all.insert(all.end(), patch.begin(), patch.end());
    GLuint vao, buffers[2];
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(Vertex)), all.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(12));
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(24));
    GLuint textures[kTextures];
    glGenTextures(kTextures, textures);
    for (int i = 0; i < kTextures; ++i) {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        std::vector<DWORD> pixels = texturePixels(i);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    // Ambient 0.75 times the white material plus 0.1 emissive, as the device scene lights it.
    glUniform4f(lightAt, 0.75f * 1.0f + 0.1f, 0.85f, 0.85f, 1.0f);
    int64_t frames = 0;
    for (auto _ : state) {
        glClearColor(0.125f, 0.1875f, 0.25f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < kObjects; ++i) {
            D3DMATRIX world = worldOf(i);
            glBindTexture(GL_TEXTURE_2D, textures[i % kTextures]);
            glUniformMatrix4fv(worldAt, 1, GL_FALSE, &world.m[0][0]);
            glDepthFunc(i % 2 ? GL_LEQUAL : GL_LESS);
            glDrawElementsBaseVertex(GL_TRIANGLES, kIndicesPerObject, GL_UNSIGNED_SHORT, nullptr, i * kVerticesPerObject);
        }
        glFinish();
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["covered"] = covered(width, height, 0xFF203040);
    glDeleteTextures(kTextures, textures);
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &color);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
}

}  // namespace

BENCHMARK(DirectGLScene)->Args({800, 600})->Args({1024, 768})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DeviceScene)->Args({800, 600})->Args({1024, 768})->Unit(benchmark::kMillisecond)->UseRealTime();
