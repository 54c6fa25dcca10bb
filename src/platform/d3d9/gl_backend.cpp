// The OpenGL backend: an OpenGL 3.3 core context per device through EGL
// (surfaceless: no window or display needed), libepoxy as the function
// loader. Surfaces keep their memory in the front; GL holds the copy that
// draws read, uploaded when a lock ends and read back when memory is asked for.
#include "d3d9/gl_backend.h"

#include <cstring>

namespace platform {
namespace d3d9 {

namespace {

struct EglDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string whyNot;
    // The context attribute that asks for robust buffer access; none where EGL has none.
    EGLint robustAccess = EGL_NONE;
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
        if (major > 1 || (major == 1 && minor >= 5))
            d->robustAccess = EGL_CONTEXT_OPENGL_ROBUST_ACCESS;
        else if (d->display != EGL_NO_DISPLAY &&
                 epoxy_has_egl_extension(d->display, "EGL_EXT_create_context_robustness"))
            d->robustAccess = EGL_CONTEXT_OPENGL_ROBUST_ACCESS_EXT;
        return d;
    }();
    return *instance;
}


#ifndef NDEBUG
void GLAPIENTRY forwardDebugMessage(GLenum, GLenum, GLuint, GLenum severity, GLsizei length, GLchar const * message,
                                    void const *) {
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
    consoleLine("OpenGL: " + std::string(message, length > 0 ? static_cast<size_t>(length) : std::strlen(message)));
}
#endif

}  // namespace

GlContext::~GlContext() {
    if (context == EGL_NO_CONTEXT) return;
    makeCurrent();
    for (auto & entry : framebuffers) glDeleteFramebuffers(1, &entry.second);
    if (streamVertices) glDeleteBuffers(1, &streamVertices);
    if (streamIndices) glDeleteBuffers(1, &streamIndices);
    if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
}

void GlContext::forget(GLuint name, bool renderbuffer) {
    targetsKnown = false;
    for (auto it = framebuffers.begin(); it != framebuffers.end();) {
        FramebufferKey const & key = it->first;
        bool uses = renderbuffer ? key[8] == name
                                 : (key[0] == name || key[2] == name || key[4] == name || key[6] == name);
        if (uses) {
            state.forgetFramebuffer(it->second);
            glDeleteFramebuffers(1, &it->second);
            it = framebuffers.erase(it);
        } else {
            ++it;
        }
    }
}

GlTexture::GlTexture(std::shared_ptr<GlContext> context, GLenum target, GlFormat const & format, UINT levels)
    : context_(std::move(context)), target(target), format(format), levels(levels),
      gpuNewer(static_cast<size_t>(levels) * (target == GL_TEXTURE_CUBE_MAP ? 6 : 1), 0) {
    glGenTextures(1, &name);
}

GlTexture::~GlTexture() {
    context_->makeCurrent();
    context_->forget(name, false);
    if (stageInterface) context_->stageTextures.erase(stageInterface);
    for (UINT i = 0; i < kSamplers; ++i)
        if (context_->stageObjects[i] == this) context_->stageKeys[i] = nullptr, context_->stageObjects[i] = nullptr;
    context_->state.forgetTexture(name);
    glDeleteTextures(1, &name);
}

GlRenderbuffer::GlRenderbuffer(std::shared_ptr<GlContext> context, bool stencil)
    : context_(std::move(context)), stencil(stencil) {
    glGenRenderbuffers(1, &name);
}

GlRenderbuffer::~GlRenderbuffer() {
    context_->makeCurrent();
    context_->forget(name, true);
    glDeleteRenderbuffers(1, &name);
}

GlBuffer::GlBuffer(std::shared_ptr<GlContext> context, GLsizeiptr size) : context_(std::move(context)), size(size) {
    glGenBuffers(1, &name);
}

GlBuffer::~GlBuffer() {
    context_->makeCurrent();
    context_->state.forgetBuffer(name);
    glDeleteBuffers(1, &name);
    context_->buffersDeleted = true;
}

OpenGLBackend::~OpenGLBackend() {
    context_->makeCurrent();
    for (auto & entry : programs_) {
        context_->state.forgetProgram(entry.second.name);
        glDeleteProgram(entry.second.name);
    }
    for (auto & entry : shaderPrograms_) {
        context_->state.forgetProgram(entry.second.name);
        glDeleteProgram(entry.second.name);
    }
    for (auto & entry : mixedPrograms_) {
        context_->state.forgetProgram(entry.second.name);
        glDeleteProgram(entry.second.name);
    }
}

HRESULT OpenGLBackend::check(char const * what) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return D3D_OK;
    while (glGetError() != GL_NO_ERROR) {}
    consoleLine(std::string("Direct3D 9 (OpenGL): ") + errorName(error) + " while " + what);
    // From now on each call is checked, so that the next error names its call.
    checkEveryCall_ = true;
    return error == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
}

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
    // Robust buffer access where the driver offers it: a draw that reads
    // past the end of a buffer then reads nothing outside it.
    EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                           EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
#ifndef NDEBUG
                           EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE,
#endif
                           egl.robustAccess, EGL_TRUE, EGL_NONE};
    auto context = std::make_shared<GlContext>();
    context->display = egl.display;
    context->context = eglCreateContext(egl.display, config, EGL_NO_CONTEXT, attributes);
    if (context->context == EGL_NO_CONTEXT && egl.robustAccess != EGL_NONE) {
        // Offered but refused for this context: the list ends before the ask.
        attributes[sizeof(attributes) / sizeof(attributes[0]) - 3] = EGL_NONE;
        context->context = eglCreateContext(egl.display, config, EGL_NO_CONTEXT, attributes);
    }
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
    context->anisotropy = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug")) {
#ifndef NDEBUG
        glEnable(GL_DEBUG_OUTPUT);
        glDebugMessageCallback(forwardDebugMessage, context.get());
#else
        glDebugMessageCallback(nullptr, context.get());
#endif
        // Asked once here, while a context is current, so that the loader has
        // the entry point before a call finds none current.
        void * tag = nullptr;
        glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &tag);
        context->tagged = tag == context.get();
    }
    return std::make_unique<OpenGLBackend>(std::move(context));
}

}  // namespace d3d9
}  // namespace platform
