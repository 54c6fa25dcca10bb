// The adapter names what renders its devices' frames: the OpenGL renderer
// when they go through OpenGL, the reference adapter otherwise.
#include "GlDeviceFixture.h"

#include <epoxy/gl.h>

#include <string>

namespace gltest {
namespace {

std::string adapterDescription() {
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return {};
    D3DADAPTER_IDENTIFIER9 identifier{};
    d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier);
    d3d->Release();
    return identifier.Description;
}

TEST_F(GlDeviceTest, AdapterIsNamedAfterTheRendererItsDevicesGet) {
    t::setBackendChoice(t::BackendChoice::Reference);
    EXPECT_EQ(adapterDescription(), "Reference Display Adapter");

    t::setBackendChoice(t::BackendChoice::OpenGL);
    std::string const named = adapterDescription();
    // The renderer as a device's own context tells it.
    ASSERT_EQ(t::backendOf(device), t::BackendKind::OpenGL);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);  // its context is current
    std::string const renderer = reinterpret_cast<char const *>(glGetString(GL_RENDERER));
    std::string const version = reinterpret_cast<char const *>(glGetString(GL_VERSION));
    EXPECT_EQ(named, renderer + ", OpenGL " + version);
    t::setBackendChoice(t::BackendChoice::Automatic);
}

}  // namespace
}  // namespace gltest
