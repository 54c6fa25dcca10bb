// The built-in adapter as this machine has it: named after the OpenGL
// renderer when devices render through OpenGL, and with the modes of the
// monitor the program's windows are on when there is a desktop, as that
// monitor is whenever the modes are asked for.
#include "d3d9/backend.h"
#include "d3d9/direct3d.h"
#include "d3d9/formats.h"
#include "win32/desktop_windows.h"

#include <epoxy/gl.h>

#include <algorithm>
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

// Named once, when the first adapters are taken: asking for the display's
// modes later allocates nothing unless the display changed.
std::string const & builtInName() {
    static std::string const * name = new std::string(testing::d3d9::defaultAdapter().description);
    return *name;
}

bool builtIn(testing::d3d9::AdapterDescription const & described) { return described.description == builtInName(); }

bool sameMode(D3DDISPLAYMODE const & a, D3DDISPLAYMODE const & b) {
    return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate && a.Format == b.Format;
}

}  // namespace

void Direct3D::followDisplay() {
    for (size_t i = 0; i < adapters_.size(); ++i) {
        UINT width, height, refresh;
        if (!builtIn(described_[i]) || !win32::desktop::monitorMode(&width, &height, &refresh)) continue;
        testing::d3d9::AdapterDescription & adapter = adapters_[i];
        if (sameMode(adapter.desktopMode, {width, height, refresh, adapter.desktopMode.Format})) continue;
        adapter.modes = described_[i].modes;
        takeMonitorModes(adapter, width, height, refresh);
        for (D3DDISPLAYMODE const & mode : adapter.modes)
            if (std::none_of(offered_[i].begin(), offered_[i].end(),
                             [&](D3DDISPLAYMODE const & m) { return sameMode(m, mode); }))
                offered_[i].push_back(mode);
        // A full-screen device keeps the mode it holds until it gives it back.
        if (!modeHolders_[i]) currentModes_[i] = adapter.desktopMode;
    }
}

namespace {

// Whether `modes` has one of this format and size, at `refresh` unless it is 0.
bool listsMode(std::vector<D3DDISPLAYMODE> const & modes, D3DFORMAT format, UINT width, UINT height, UINT refresh) {
    return std::any_of(modes.begin(), modes.end(), [&](D3DDISPLAYMODE const & m) {
        return m.Format == format && m.Width == width && m.Height == height &&
               (refresh == 0 || m.RefreshRate == refresh);
    });
}

}  // namespace

bool Direct3D::displayHas(UINT adapter, D3DDISPLAYMODE const & mode) {
    if (adapter >= adapters_.size()) return false;
    followDisplay();
    return listsMode(adapters_[adapter].modes, mode.Format, mode.Width, mode.Height, mode.RefreshRate);
}

// A game may ask for a mode it was offered before the display changed (a
// smaller screen, another monitor): full screen at the mode the display has
// now, the same size at its new rate where it still has that, else its own.
bool Direct3D::fallBackToDisplayMode(UINT adapter, D3DPRESENT_PARAMETERS & pp) const {
    D3DFORMAT const format = displayFormatOf(pp.BackBufferFormat);
    if (!listsMode(offered_[adapter], format, pp.BackBufferWidth, pp.BackBufferHeight, pp.FullScreen_RefreshRateInHz))
        return false;
    D3DDISPLAYMODE const * chosen = nullptr;
    for (D3DDISPLAYMODE const & m : adapters_[adapter].modes) {
        if (m.Format != format) continue;
        if (!chosen) chosen = &m;  // the display's own comes first
        if (m.Width == pp.BackBufferWidth && m.Height == pp.BackBufferHeight) {
            chosen = &m;
            break;
        }
    }
    if (!chosen) return false;
    pp.BackBufferWidth = chosen->Width;
    pp.BackBufferHeight = chosen->Height;
    if (pp.FullScreen_RefreshRateInHz != 0) pp.FullScreen_RefreshRateInHz = chosen->RefreshRate;
    return true;
}

std::vector<testing::d3d9::AdapterDescription> systemAdapters(std::vector<testing::d3d9::AdapterDescription> adapters) {
    for (auto & adapter : adapters) {
        if (!builtIn(adapter)) continue;  // a test's own adapter
        if (wantedBackend() == testing::d3d9::BackendKind::OpenGL && !openGLRendererName().empty())
            adapter.description = openGLRendererName();
        UINT width, height, refresh;
        if (win32::desktop::monitorMode(&width, &height, &refresh)) takeMonitorModes(adapter, width, height, refresh);
    }
    return adapters;
}

}  // namespace d3d9
}  // namespace platform
