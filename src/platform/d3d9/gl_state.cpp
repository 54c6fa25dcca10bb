// The copy of GL's state: each setter calls GL only when the value differs.
#include "d3d9/gl_state.h"

#include <cstring>

namespace platform {
namespace d3d9 {

// memcpy reads the float's bits without breaking aliasing rules; the copies compare these bits, so
// 0.0 and -0.0 count as different and a NaN matches only itself bit for bit.
uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float asFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The bytes are alpha, red, green, blue from the top: 0x80FF0000 gives red 1, green 0, blue 0 and
// alpha 128/255, about 0.502.
void colorOf(uint32_t argb, float out[4]) {
    out[0] = ((argb >> 16) & 0xFF) / 255.0f;
    out[1] = ((argb >> 8) & 0xFF) / 255.0f;
    out[2] = (argb & 0xFF) / 255.0f;
    out[3] = ((argb >> 24) & 0xFF) / 255.0f;
}

namespace {

// PolygonOffsetFill and any value past it fall to the default.
GLenum capabilityName(GlState::Capability capability) {
    switch (capability) {
    case GlState::Blend: return GL_BLEND;
    case GlState::DepthTest: return GL_DEPTH_TEST;
    case GlState::StencilTest: return GL_STENCIL_TEST;
    case GlState::CullFace: return GL_CULL_FACE;
    case GlState::ScissorTest: return GL_SCISSOR_TEST;
    default: return GL_POLYGON_OFFSET_FILL;
    }
}

}  // namespace

// A capability counts as known only after it has been sent once, so its first setting always
// reaches GL: enable(Blend, true) twice makes one glEnable.
void GlState::enable(Capability capability, bool on) {
    unsigned bit = 1u << capability;
    if ((knownCapabilities_ & bit) && ((enabledCapabilities_ & bit) != 0) == on) return;
    knownCapabilities_ |= bit;
    if (on) {
        enabledCapabilities_ |= bit;
        glEnable(capabilityName(capability));
    } else {
        enabledCapabilities_ &= ~bit;
        glDisable(capabilityName(capability));
    }
}

void GlState::viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    GLint value[4] = {x, y, width, height};
    // memcmp compares all four integers at once.
    if (std::memcmp(value, viewport_, sizeof(value)) == 0) return;
    std::memcpy(viewport_, value, sizeof(value));
    glViewport(x, y, width, height);
}

// Compared by bits, so the same floats skip GL and any change of bit pattern is sent.
void GlState::depthRange(float nearZ, float farZ) {
    uint32_t value[2] = {bitsOf(nearZ), bitsOf(farZ)};
    if (value[0] == depthRange_[0] && value[1] == depthRange_[1]) return;
    depthRange_[0] = value[0];
    depthRange_[1] = value[1];
    glDepthRange(nearZ, farZ);
}

void GlState::scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    GLint value[4] = {x, y, width, height};
    if (std::memcmp(value, scissor_, sizeof(value)) == 0) return;
    std::memcpy(scissor_, value, sizeof(value));
    glScissor(x, y, width, height);
}

void GlState::depthFunc(GLenum function) {
    if (depthFunc_ == function) return;
    depthFunc_ = function;
    glDepthFunc(function);
}

void GlState::depthMask(bool write) {
    // The copy starts at kUnknown, which neither 0 nor 1 matches, so the first call is always
    // sent.
    if (depthMask_ == static_cast<uint32_t>(write)) return;
    depthMask_ = write;
    glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void GlState::polygonOffset(float factor, float units) {
    uint32_t value[2] = {bitsOf(factor), bitsOf(units)};
    if (value[0] == polygonOffset_[0] && value[1] == polygonOffset_[1]) return;
    polygonOffset_[0] = value[0];
    polygonOffset_[1] = value[1];
    glPolygonOffset(factor, units);
}

void GlState::colorMask(unsigned mask) {
    // Only the four low bits count, so 0x1F acts as 0xF.
    mask &= 0xF;
    if (colorMask_ == mask) return;
    colorMask_ = mask;
    glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                mask & 8 ? GL_TRUE : GL_FALSE);
}

void GlState::blendFunc(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha) {
    uint32_t value[4] = {src, dst, srcAlpha, dstAlpha};
    if (std::memcmp(value, blendFunc_, sizeof(value)) == 0) return;
    std::memcpy(blendFunc_, value, sizeof(value));
    glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
}

void GlState::blendEquation(GLenum color, GLenum alpha) {
    if (blendEquation_[0] == color && blendEquation_[1] == alpha) return;
    blendEquation_[0] = color;
    blendEquation_[1] = alpha;
    glBlendEquationSeparate(color, alpha);
}

// Every 32-bit colour is valid, so no value can mean unknown, and a flag does instead; the same
// holds for the stencil mask and clear values below.
void GlState::blendColor(uint32_t argb) {
    if (blendColorKnown_ && blendColor_ == argb) return;
    blendColorKnown_ = true;
    blendColor_ = argb;
    float c[4];
    colorOf(argb, c);
    glBlendColor(c[0], c[1], c[2], c[3]);
}

void GlState::stencilFunc(int face, GLenum function, GLint ref, GLuint mask) {
    Stencil & s = stencil_[face];
    if (s.function == function && s.ref == static_cast<uint32_t>(ref) && s.mask == mask) return;
    s.function = function;
    s.ref = static_cast<uint32_t>(ref);
    s.mask = mask;
    // Face 0 sets the front, any other value the back.
    glStencilFuncSeparate(face == 0 ? GL_FRONT : GL_BACK, function, ref, mask);
}

void GlState::stencilOp(int face, GLenum fail, GLenum zfail, GLenum pass) {
    Stencil & s = stencil_[face];
    if (s.fail == fail && s.zfail == zfail && s.pass == pass) return;
    s.fail = fail;
    s.zfail = zfail;
    s.pass = pass;
    glStencilOpSeparate(face == 0 ? GL_FRONT : GL_BACK, fail, zfail, pass);
}

void GlState::stencilMask(GLuint mask) {
    if (stencilMaskKnown_ && stencilMask_ == mask) return;
    stencilMaskKnown_ = true;
    stencilMask_ = mask;
    glStencilMask(mask);
}

void GlState::cullFace(GLenum face) {
    if (cullFace_ == face) return;
    cullFace_ = face;
    glCullFace(face);
}

void GlState::polygonMode(GLenum mode) {
    if (polygonMode_ == mode) return;
    polygonMode_ = mode;
    // One mode for front and back faces, so the copy keeps one value.
    glPolygonMode(GL_FRONT_AND_BACK, mode);
}

void GlState::pointSize(float size) {
    if (pointSize_ == bitsOf(size)) return;
    pointSize_ = bitsOf(size);
    glPointSize(size);
}

void GlState::clearColor(uint32_t argb) {
    if (clearColorKnown_ && clearColor_ == argb) return;
    clearColorKnown_ = true;
    clearColor_ = argb;
    float c[4];
    colorOf(argb, c);
    glClearColor(c[0], c[1], c[2], c[3]);
}

void GlState::clearDepth(float z) {
    if (clearDepth_ == bitsOf(z)) return;
    clearDepth_ = bitsOf(z);
    glClearDepth(z);
}

void GlState::clearStencil(GLint value) {
    if (clearStencilKnown_ && clearStencil_ == static_cast<uint32_t>(value)) return;
    clearStencilKnown_ = true;
    clearStencil_ = static_cast<uint32_t>(value);
    glClearStencil(value);
}

void GlState::useProgram(GLuint program) {
    // forgetProgram can set kUnknown, so the next call reaches GL whatever program it names.
    if (program_ == program) return;
    program_ = program;
    glUseProgram(program);
}

void GlState::bindFramebuffer(GLenum target, GLuint framebuffer) {
    // GL_FRAMEBUFFER sets both copies and is skipped only when both already match: with draw 5 and
    // read 3, binding 5 to GL_FRAMEBUFFER is sent and leaves both at 5.
    bool draw = target != GL_READ_FRAMEBUFFER, read = target != GL_DRAW_FRAMEBUFFER;
    if (draw && read) {
        if (drawFramebuffer_ == framebuffer && readFramebuffer_ == framebuffer) return;
    } else if ((draw ? drawFramebuffer_ : readFramebuffer_) == framebuffer) {
        return;
    }
    if (draw) drawFramebuffer_ = framebuffer;
    if (read) readFramebuffer_ = framebuffer;
    glBindFramebuffer(target, framebuffer);
}

void GlState::bindTexture(unsigned unit, GLenum target, GLuint texture) {
    // 2D and cube bindings are kept apart for each unit; any target other than GL_TEXTURE_CUBE_MAP
    // is taken as 2D.
    GLuint & bound = target == GL_TEXTURE_CUBE_MAP ? texturesCube_[unit] : textures2D_[unit];
    if (bound == texture) return;
    // glBindTexture acts on the active unit, so the unit is switched first, and it stays active
    // after the call returns.
    activeTexture(unit);
    bound = texture;
    glBindTexture(target, texture);
}

void GlState::activeTexture(unsigned unit) {
    if (activeUnit_ == unit) return;
    activeUnit_ = unit;
    glActiveTexture(GL_TEXTURE0 + unit);
}

void GlState::bindBuffer(GLenum target, GLuint buffer) {
    // Any target but GL_ELEMENT_ARRAY_BUFFER is kept as the array buffer.
    GLuint & bound = target == GL_ELEMENT_ARRAY_BUFFER ? elementBuffer_ : arrayBuffer_;
    if (bound == buffer) return;
    bound = buffer;
    glBindBuffer(target, buffer);
}

void GlState::forgetTexture(GLuint texture) {
    for (unsigned i = 0; i < kUnits; ++i) {
        // Cleared to 0, so a later bind of a new object that reuses the name is still sent.
        if (textures2D_[i] == texture) textures2D_[i] = 0;
        if (texturesCube_[i] == texture) texturesCube_[i] = 0;
    }
}

void GlState::forgetBuffer(GLuint buffer) {
    if (arrayBuffer_ == buffer) arrayBuffer_ = 0;
    if (elementBuffer_ == buffer) elementBuffer_ = 0;
}

void GlState::forgetFramebuffer(GLuint framebuffer) {
    if (drawFramebuffer_ == framebuffer) drawFramebuffer_ = 0;
    if (readFramebuffer_ == framebuffer) readFramebuffer_ = 0;
}

void GlState::forgetProgram(GLuint program) {
    // A program in use stays so until another is used: make sure one is.
    if (program_ == program) program_ = kUnknown;
}

}  // namespace d3d9
}  // namespace platform
