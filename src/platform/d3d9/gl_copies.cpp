// Clears, copies between surfaces and the end of a frame.
#include "d3d9/gl_backend.h"
#include "d3d9/resources.h"

#include <algorithm>

namespace platform {
namespace d3d9 {

// Binding the targets comes first, and a failure returns before any GL state changes. Depth and
// stencil are cleared only when a depth-stencil surface is given, even if their flags are set.
HRESULT OpenGLBackend::clear(ClearCall const & call) {
    context_->makeCurrent();
    HRESULT hr = bindTargets(call.targets, call.targetCount, call.depthStencil);
    if (FAILED(hr)) return hr;
    GlState & gl = context_->state;
    GLbitfield mask = 0;
    if (call.flags & D3DCLEAR_TARGET) {
        gl.clearColor(call.color);
        // glClear obeys the colour write mask, so all four channels are opened or a draw's mask
        // would limit the clear.
        gl.colorMask(0xF);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((call.flags & D3DCLEAR_ZBUFFER) && call.depthStencil) {
        gl.clearDepth(call.z);
        gl.depthMask(true);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((call.flags & D3DCLEAR_STENCIL) && call.depthStencil) {
        gl.clearStencil(static_cast<GLint>(call.stencil));
        gl.stencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // The scissor limits each glClear to its own area; with no areas nothing is cleared.
    gl.enable(GlState::ScissorTest, true);
    for (ClearArea const & a : call.areas) {
        // Areas are right- and bottom-exclusive: left 10, right 30 gives a width of 20.
        gl.scissor(a.left, a.top, a.right - a.left, a.bottom - a.top);
        glClear(mask);
    }
    // The masks and the scissor are the draws' again at the next draw.
    forgetGroups();
    markRendered((call.flags & D3DCLEAR_TARGET) != 0);
    return checkCall("clearing");
}

// Queried once and cached. The size is the smallest of the texture, renderbuffer and viewport
// limits, and at least 1 even if the queries leave zeros; 16384, 8192 and {16384, 16384} give
// 8192.
UINT OpenGLBackend::maxSurfaceSize() {
    if (maxSurfaceSize_) return maxSurfaceSize_;
    context_->makeCurrent();
    GLint texture = 0, renderbuffer = 0, viewport[2] = {};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    maxSurfaceSize_ = static_cast<UINT>(std::max(1, std::min({texture, renderbuffer, viewport[0], viewport[1]})));
    return maxSurfaceSize_;
}

// When every call is checked, its errors are reported here as "presenting". Otherwise the frame
// gets one check whose result is dropped, and D3D_OK is returned.
HRESULT OpenGLBackend::endFrame() {
    if (checkEveryCall_) return check("presenting");
    // Named once; from then on each call is checked and names itself.
    check("drawing the frame");
    return D3D_OK;
}

HRESULT OpenGLBackend::present(Surface & backBuffer, HWND window) {
    context_->makeCurrent();
    WindowPresenter const & presenter = windowPresenter();
    // Without a presenter or a window only a flush is done; the back buffer is not read back.
    if (!presenter || !window) {
        glFlush();
        return endFrame();
    }
    // The GPU contents of the back buffer are brought into memory before the image is taken from
    // there.
    readback(backBuffer);
    presenter(window, memory::presentedImage(backBuffer));
    return endFrame();
}

// A CPU copy of the whole surface, made after its GPU contents are read back.
HRESULT OpenGLBackend::getRenderTargetData(Surface & from, Surface & to) {
    readback(from);
    memory::copyRect(from, RECT{0, 0, static_cast<LONG>(from.desc().Width), static_cast<LONG>(from.desc().Height)},
                     to, POINT{0, 0});
    return D3D_OK;
}

HRESULT OpenGLBackend::updateSurface(Surface & from, RECT const & area, Surface & to, POINT point) {
    // The destination is read back first so its pixels outside the area keep their GPU contents.
    // Area {4,4,12,8} at point {0,0} marks {0,0,8,4} as updated.
    readback(to);
    memory::copyRect(from, area, to, point);
    updated(to, RECT{point.x, point.y, point.x + (area.right - area.left), point.y + (area.bottom - area.top)});
    return D3D_OK;
}

// GL blit only when both surfaces have textures and the source is uncompressed; every other case
// falls to the CPU copy below.
HRESULT OpenGLBackend::stretchRect(Surface & from, RECT const & fromRect, Surface & to, RECT const & toRect,
                                   D3DTEXTUREFILTERTYPE filter) {
    context_->makeCurrent();
    Storage source = storageOf(from, true), dest = storageOf(to, true);
    if (source.texture && dest.texture && !source.texture->format.compressed) {
        GLuint readFbo = framebufferFor(source, Storage());
        Surface * targets[1] = {&to};
        // If the read framebuffer is 0 or the target cannot be bound, the CPU copy below is used
        // instead.
        if (readFbo && SUCCEEDED(bindTargets(targets, 1, nullptr))) {
            GlState & gl = context_->state;
            gl.bindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
            gl.enable(GlState::ScissorTest, false);
            gl.colorMask(0xF);
            // The scissor and mask changed here are sent again by the next draw.
            forgetGroups();
            // glBlitFramebuffer takes corner coordinates, as the RECTs hold, so the rectangles
            // pass as they are. The point and none filters map to GL_NEAREST and every other
            // filter to GL_LINEAR.
            glBlitFramebuffer(fromRect.left, fromRect.top, fromRect.right, fromRect.bottom, toRect.left, toRect.top,
                              toRect.right, toRect.bottom, GL_COLOR_BUFFER_BIT,
                              filter == D3DTEXF_POINT || filter == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
            // Marks the destination's slot as newer on the GPU, so a later readback fetches it.
            dest.texture->gpuNewer[dest.slot] = 1;
            return check("copying between surfaces");
        }
    }
    // CPU path: both surfaces are read back, the stretch is done in memory, and the destination
    // rectangle is marked updated.
    readback(from);
    readback(to);
    memory::stretch(from, fromRect, to, toRect);
    updated(to, toRect);
    return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform
