#pragma once
// A copy of one GL context's own state, so that the backend calls GL only
// for what differs: every GL call that sets state is checked again by the
// driver at the next draw. Values start unknown, so the first setting of each
// is always sent.
#include <epoxy/gl.h>

#include <cstdint>

namespace platform {
namespace d3d9 {

// A float as the bits it is kept in (render states, the copies below), and back.
uint32_t bitsOf(float value);
float asFloat(uint32_t bits);
// An ARGB colour as GL's red, green, blue and alpha.
void colorOf(uint32_t argb, float out[4]);

class GlState {
public:
    enum Capability { Blend, DepthTest, StencilTest, CullFace, ScissorTest, PolygonOffsetFill, kCapabilities };
    // A unit for each sampler the device has (16 pixel ones, the
    // displacement map, 4 vertex ones), and the unit uploads use.
    static constexpr unsigned kUnits = 22;

    void enable(Capability capability, bool on);
    void viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    void depthRange(float nearZ, float farZ);
    void scissor(GLint x, GLint y, GLsizei width, GLsizei height);
    void depthFunc(GLenum function);
    void depthMask(bool write);
    void polygonOffset(float factor, float units);
    // Bits 0-3: red, green, blue, alpha.
    void colorMask(unsigned mask);
    void blendFunc(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha);
    void blendEquation(GLenum color, GLenum alpha);
    void blendColor(uint32_t argb);
    // face 0: front, 1: back.
    void stencilFunc(int face, GLenum function, GLint ref, GLuint mask);
    void stencilOp(int face, GLenum fail, GLenum zfail, GLenum pass);
    void stencilMask(GLuint mask);
    void cullFace(GLenum face);
    void polygonMode(GLenum mode);
    void pointSize(float size);
    void clearColor(uint32_t argb);
    void clearDepth(float z);
    void clearStencil(GLint value);

    void useProgram(GLuint program);
    // GL_FRAMEBUFFER binds both.
    void bindFramebuffer(GLenum target, GLuint framebuffer);
    GLuint drawFramebuffer() const { return drawFramebuffer_; }
    // The texture a unit holds for one target (2D or cube).
    void bindTexture(unsigned unit, GLenum target, GLuint texture);
    void activeTexture(unsigned unit);
    // Binds for uploads and parameters, on a unit no stage uses, and makes that unit the active one.
    void editTexture(GLenum target, GLuint texture) {
        activeTexture(kUnits - 1);
        bindTexture(kUnits - 1, target, texture);
    }
    void bindBuffer(GLenum target, GLuint buffer);

    // GL drops bindings of deleted objects; so does the copy.
    void forgetTexture(GLuint texture);
    void forgetBuffer(GLuint buffer);
    void forgetFramebuffer(GLuint framebuffer);
    void forgetProgram(GLuint program);

private:
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
    struct Stencil {
        uint32_t function = kUnknown, ref = kUnknown, mask = kUnknown;
        uint32_t fail = kUnknown, zfail = kUnknown, pass = kUnknown;
    };

    unsigned knownCapabilities_ = 0, enabledCapabilities_ = 0;
    GLint viewport_[4] = {-1, -1, -1, -1};
    GLint scissor_[4] = {-1, -1, -1, -1};
    uint32_t depthRange_[2] = {kUnknown, kUnknown};   // float bits
    uint32_t depthFunc_ = kUnknown, depthMask_ = kUnknown;
    uint32_t polygonOffset_[2] = {kUnknown, kUnknown};
    uint32_t colorMask_ = kUnknown;
    uint32_t blendFunc_[4] = {kUnknown, kUnknown, kUnknown, kUnknown};
    uint32_t blendEquation_[2] = {kUnknown, kUnknown};
    uint32_t blendColor_ = kUnknown;
    bool blendColorKnown_ = false;
    Stencil stencil_[2];
    uint32_t stencilMask_ = kUnknown;
    bool stencilMaskKnown_ = false;
    uint32_t cullFace_ = kUnknown, polygonMode_ = kUnknown, pointSize_ = kUnknown;
    uint32_t clearColor_ = 0;
    bool clearColorKnown_ = false;
    uint32_t clearDepth_ = kUnknown, clearStencil_ = 0;
    bool clearStencilKnown_ = false;

    GLuint program_ = kUnknown;
    GLuint drawFramebuffer_ = kUnknown, readFramebuffer_ = kUnknown;
    unsigned activeUnit_ = kUnknown;
    GLuint textures2D_[kUnits], texturesCube_[kUnits];
    GLuint arrayBuffer_ = kUnknown, elementBuffer_ = kUnknown;

public:
    GlState() {
        for (unsigned i = 0; i < kUnits; ++i) textures2D_[i] = texturesCube_[i] = kUnknown;
    }
};

}  // namespace d3d9
}  // namespace platform
