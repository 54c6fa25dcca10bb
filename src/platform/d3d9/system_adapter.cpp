// The built-in adapter as this machine has it: named after the OpenGL
// renderer when devices render through OpenGL, and with the modes of the
// monitor the program's windows are on when there is a desktop.
#include "d3d9/backend.h"
#include "d3d9/direct3d.h"
#include "win32/desktop_windows.h"

#include <epoxy/gl.h>

#include <string>

namespace platform {
namespace d3d9 {

namespace {

// "llvmpipe (LLVM 15.0.6, 256 bits), OpenGL 4.5 (Core Profile) Mesa 22.3.6";
// empty where OpenGL cannot be had. Asked once: it takes a context.
std::string const & openGLRendererName() {
    static std::string const * name = [] {
        auto * text = new std::string;
        std::string whyNot;
        // A new backend's context is current on this thread.
        if (std::unique_ptr<Backend> gl = makeOpenGLBackend(whyNot)) {
            auto const * renderer = reinterpret_cast<char const *>(glGetString(GL_RENDERER));
            auto const * version = reinterpret_cast<char const *>(glGetString(GL_VERSION));
            if (renderer) *text = renderer;
            if (renderer && version) *text += std::string(", OpenGL ") + version;
        }
        return text;
    }();
    return *name;
}

// The monitor's own mode first, then the built-in sizes that fit on it: the
// display keeps its mode, so a larger one could not be shown.
void takeMonitorModes(testing::d3d9::AdapterDescription & adapter, UINT width, UINT height, UINT refresh) {
    std::vector<D3DDISPLAYMODE> modes;
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
        modes.push_back({width, height, refresh, format});
        for (D3DDISPLAYMODE const & m : adapter.modes)
            if (m.Format == format && m.Width <= width && m.Height <= height && !(m.Width == width && m.Height == height))
                modes.push_back({m.Width, m.Height, refresh, format});
    }
    adapter.modes = modes;
    adapter.desktopMode = {width, height, refresh, D3DFMT_X8R8G8B8};
}

}  // namespace

std::vector<testing::d3d9::AdapterDescription> systemAdapters(std::vector<testing::d3d9::AdapterDescription> adapters) {
    std::string const builtIn = testing::d3d9::defaultAdapter().description;
    for (auto & adapter : adapters) {
        if (adapter.description != builtIn) continue;  // a test's own adapter
        if (wantedBackend() == testing::d3d9::BackendKind::OpenGL && !openGLRendererName().empty())
            adapter.description = openGLRendererName();
        UINT width, height, refresh;
        if (win32::desktop::monitorMode(&width, &height, &refresh)) takeMonitorModes(adapter, width, height, refresh);
    }
    return adapters;
}

}  // namespace d3d9
}  // namespace platform
