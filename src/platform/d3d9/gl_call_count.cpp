// The GL call counter: libepoxy reaches each GL function through a global
// pointer; counting puts a wrapper in that pointer and takes it out again.
// A pointer still on epoxy's resolving stub resolves only while the pointer
// holds the stub, and calls through the pointer: each call puts the stub (or
// function) back for its own call and the wrapper in again after it.
#include "d3d9/gl_call_count.h"

#include <epoxy/gl.h>

#include <type_traits>
#include <vector>

namespace platform {
namespace d3d9 {
namespace glcalls {

namespace {

// Counts keyed by GL function name. The map is allocated once and never deleted, so no static
// destructor ever runs for it.
std::map<std::string, unsigned> & table() {
    static auto * counts = new std::map<std::string, unsigned>;
    return *counts;
}

// Only the specialization below, for GLAPIENTRY function pointers, is defined, so a slot of any
// other type fails to compile.
template <auto * Slot, class Function>
struct Wrapper;

template <auto * Slot, class Result, class... Arguments>
struct Wrapper<Slot, Result(GLAPIENTRY *)(Arguments...)> {
    using Pointer = Result(GLAPIENTRY *)(Arguments...);
    // What the slot held before the wrapper went in: epoxy's resolving stub at first, then
    // whatever the slot holds after each call.
    static inline Pointer real = nullptr;
    // Points at this function's entry in table(). References into a std::map stay valid when other
    // keys are inserted, so this pointer holds for the program's life.
    static inline unsigned * count = nullptr;

    // Reads the slot back before putting the wrapper in. During the call a stub may have replaced
    // itself in the slot with the resolved function, and this keeps that function as the new real.
    static void restore() {
        real = *Slot;
        *Slot = &call;
    }
    static Result GLAPIENTRY call(Arguments... arguments) {
        // install sets count before the wrapper first enters the slot, so it is never null here.
        ++*count;
        *Slot = real;
        // The slot holds real for the whole call, so a stub that resolves finds its own pointer
        // and overwrites it with the resolved function.
        if constexpr (std::is_void_v<Result>) {
            real(arguments...);
            restore();
        } else {
            Result result = real(arguments...);
            restore();
            return result;
        }
    }
    // Switching on twice is a no-op, because the slot already holds call. Switching off only acts
    // when the slot holds the wrapper, so off without a prior on changes nothing.
    static void install(bool on, char const * name) {
        if (on) {
            if (*Slot == &call) return;
            // The first lookup creates the entry at zero. Entries stay in the table after counting
            // is switched off.
            count = &table()[name];
            real = *Slot;
            *Slot = &call;
        } else if (*Slot == &call) {
            *Slot = real;
        }
    }
};

#define PLATFORM_GL_COUNTED(X) \
    X(ActiveTexture) \
    X(AttachShader) \
    X(BindBuffer) \
    X(BindFramebuffer) \
    X(BindRenderbuffer) \
    X(BindTexture) \
    X(BindVertexArray) \
    X(BlendColor) \
    X(BlendEquationSeparate) \
    X(BlendFuncSeparate) \
    X(BlitFramebuffer) \
    X(BufferData) \
    X(BufferSubData) \
    X(CheckFramebufferStatus) \
    X(Clear) \
    X(ClearColor) \
    X(ClearDepth) \
    X(ClearStencil) \
    X(ColorMask) \
    X(CompileShader) \
    X(CompressedTexImage2D) \
    X(CompressedTexSubImage2D) \
    X(CreateProgram) \
    X(CreateShader) \
    X(CullFace) \
    X(DeleteBuffers) \
    X(DeleteFramebuffers) \
    X(DeleteProgram) \
    X(DeleteRenderbuffers) \
    X(DeleteShader) \
    X(DeleteTextures) \
    X(DepthFunc) \
    X(DepthMask) \
    X(DepthRange) \
    X(Disable) \
    X(DisableVertexAttribArray) \
    X(DrawArrays) \
    X(DrawBuffers) \
    X(DrawElementsBaseVertex) \
    X(Enable) \
    X(EnableVertexAttribArray) \
    X(Flush) \
    X(FramebufferRenderbuffer) \
    X(FramebufferTexture2D) \
    X(GenBuffers) \
    X(GenFramebuffers) \
    X(GenRenderbuffers) \
    X(GenTextures) \
    X(GetActiveUniform) \
    X(GetProgramiv) \
    X(GetUniformLocation) \
    X(LinkProgram) \
    X(MapBufferRange) \
    X(PixelStorei) \
    X(PointSize) \
    X(PolygonMode) \
    X(PolygonOffset) \
    X(ReadBuffer) \
    X(ReadPixels) \
    X(RenderbufferStorage) \
    X(Scissor) \
    X(ShaderSource) \
    X(StencilFuncSeparate) \
    X(StencilMask) \
    X(StencilOpSeparate) \
    X(TexImage2D) \
    X(TexParameterf) \
    X(TexParameterfv) \
    X(TexParameteri) \
    X(TexParameteriv) \
    X(TexSubImage2D) \
    X(Uniform1f) \
    X(Uniform1i) \
    X(Uniform2f) \
    X(Uniform3f) \
    X(Uniform4f) \
    X(Uniform4fv) \
    X(UniformMatrix4fv) \
    X(UnmapBuffer) \
    X(UseProgram) \
    X(VertexAttribDivisor) \
    X(VertexAttribPointer) \
    X(Viewport)

// One install per listed function, reading the `on` parameter of the enclosing setCounting; the
// name key is "gl" plus the listed name.
#define PLATFORM_GL_INSTALL(name) \
    Wrapper<&epoxy_gl##name, decltype(epoxy_gl##name)>::install(on, "gl" #name);

}  // namespace

// Installs or removes the wrapper for every name in PLATFORM_GL_COUNTED.
void setCounting(bool on) { PLATFORM_GL_COUNTED(PLATFORM_GL_INSTALL) }

// Entries are never erased, only zeroed, so only the nonzero ones are returned; right after
// clearCounts this is empty.
std::map<std::string, unsigned> counts() {
    std::map<std::string, unsigned> nonzero;
    for (auto const & entry : table())
        if (entry.second) nonzero.insert(entry);
    return nonzero;
}

// Keeps the keys, so every wrapper's count pointer stays valid.
void clearCounts() {
    for (auto & entry : table()) entry.second = 0;
}

}  // namespace glcalls
}  // namespace d3d9
}  // namespace platform
