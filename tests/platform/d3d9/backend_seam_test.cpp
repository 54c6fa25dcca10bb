// What a backend hears of resources: each one once when it is made (texture
// levels with their texture), and once before it goes.
#include "support/device_fixture.h"
#include "d3d9/backend_factory.h"
#include "d3d9/resources.h"

#include <map>
#include <set>
#include <string>

using namespace d3dtest;
namespace d3d9 = platform::d3d9;

namespace {

// The reference backend, noting the resources it is told of.
class Listening final : public d3d9::Backend {
public:
    // alive maps each announced object to its kind until the object is destroyed. created and
    // destroyed are multisets, so repeated kinds are counted.
    struct Heard {
        std::map<d3d9::Counted *, std::string> alive;
        std::multiset<std::string> created, destroyed;
    };
    // Every call that does work is passed on to the reference backend, and only the announcements
    // are recorded.
    explicit Listening(Heard & heard) : heard_(heard), inner_(d3d9::makeReferenceBackend()) {}

    t::BackendKind kind() const override { return inner_->kind(); }
    // A surface whose place names a texture is recorded as a level, and any other surface as a
    // plain surface.
    void created(d3d9::Surface & s) override { note(s, s.place().texture ? "level" : "surface"); }
    void created(d3d9::Texture & t) override { note(t, "texture"); }
    void created(d3d9::CubeTexture & t) override { note(t, "cube"); }
    void created(d3d9::VertexBuffer & b) override { note(b, "vertices"); }
    void created(d3d9::IndexBuffer & b) override { note(b, "indices"); }
    void created(d3d9::VertexDeclaration & d) override { note(d, "declaration"); }
    // Records the shader and returns D3D_OK without writing the message string.
    HRESULT created(d3d9::VertexShader & s, std::string &) override {
        note(s, "vertex shader");
        return D3D_OK;
    }
    HRESULT created(d3d9::PixelShader & s, std::string &) override {
        note(s, "pixel shader");
        return D3D_OK;
    }
    // Objects that were never announced are ignored. Because the entry is erased, a second
    // destruction of the same object is ignored too.
    void destroyed(d3d9::Counted & object) override {
        auto found = heard_.alive.find(&object);
        if (found == heard_.alive.end()) return;
        heard_.destroyed.insert(found->second);
        heard_.alive.erase(found);
    }
    HRESULT clear(d3d9::ClearCall const & call) override { return inner_->clear(call); }
    HRESULT draw(d3d9::DrawCall const & call) override { return inner_->draw(call); }
    HRESULT present(d3d9::Surface & backBuffer, HWND window) override { return inner_->present(backBuffer, window); }
    HRESULT getRenderTargetData(d3d9::Surface & from, d3d9::Surface & to) override {
        return inner_->getRenderTargetData(from, to);
    }
    HRESULT updateSurface(d3d9::Surface & from, RECT const & area, d3d9::Surface & to, POINT point) override {
        return inner_->updateSurface(from, area, to, point);
    }
    HRESULT stretchRect(d3d9::Surface & from, RECT const & fromRect, d3d9::Surface & to, RECT const & toRect,
                        D3DTEXTUREFILTERTYPE filter) override {
        return inner_->stretchRect(from, fromRect, to, toRect, filter);
    }

private:
    // The check only covers objects that are still alive, so a new object at an address that was
    // freed earlier is not flagged.
    void note(d3d9::Counted & object, std::string const & what) {
        EXPECT_EQ(heard_.alive.count(&object), 0u) << what << " announced twice";
        heard_.alive[&object] = what;
        heard_.created.insert(what);
    }
    Heard & heard_;
    std::unique_ptr<d3d9::Backend> inner_;
};

class BackendSeamTest : public ::testing::Test {
protected:
    void SetUp() override {
        t::resetAll();
        // Installed before CreateDevice, so the device's own back buffer and depth stencil are
        // heard. The lambda captures the fixture, so every backend it makes writes into the
        // fixture's heard.
        d3d9::setBackendFactory([this] { return std::make_unique<Listening>(heard); });
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = windowedParameters();
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, fakeWindow(),
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
    }
    void TearDown() override {
        // The factory is cleared before release so later tests get the ordinary backend. The
        // device itself is released by the test.
        d3d9::setBackendFactory(nullptr);
        if (d3d) d3d->Release();
        t::resetAll();
    }

    Listening::Heard heard;
    IDirect3D9 * d3d = nullptr;
    IDirect3DDevice9 * device = nullptr;
};

}  // namespace

TEST_F(BackendSeamTest, EveryResourceIsAnnouncedOnceAndEndsOnce) {
    // The back buffer and the automatic depth stencil.
    EXPECT_EQ(heard.created, (std::multiset<std::string>{"surface", "surface"}));

    IDirect3DTexture9 * texture = nullptr;
    IDirect3DCubeTexture9 * cube = nullptr;
    IDirect3DVertexBuffer9 * vb = nullptr;
    IDirect3DIndexBuffer9 * ib = nullptr;
    IDirect3DSurface9 * target = nullptr;
    IDirect3DVertexDeclaration9 * declaration = nullptr;
    IDirect3DVertexShader9 * vs = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    D3DVERTEXELEMENT9 const elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    DWORD const function[] = {0xFFFE0200u, 0x0000FFFFu};
    ASSERT_EQ(device->CreateVertexShader(function, &vs), D3D_OK);
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ), D3D_OK);
    // The render target adds a third surface. The second declaration comes from SetFVF, not from
    // CreateVertexDeclaration. The levels of the texture and the cube show up as no entries of
    // their own.
    EXPECT_EQ(heard.created, (std::multiset<std::string>{"surface", "surface", "texture", "cube", "vertices",
                                                         "indices", "surface", "declaration", "vertex shader",
                                                         "declaration"}));

    // A surface knows where it lives without asking its texture.
    IDirect3DSurface9 * level = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &level), D3D_OK);
    // The place is read from the surface alone, and it names the cube as its texture, with face
    // and level set.
    d3d9::SurfacePlace place = static_cast<d3d9::Surface *>(level)->place();
    EXPECT_EQ(place.texture, d3d9::textureOf(cube));
    EXPECT_EQ(place.face, static_cast<UINT>(D3DCUBEMAP_FACE_NEGATIVE_Y));
    EXPECT_EQ(place.level, 0u);
    level->Release();

    for (IUnknown * object : std::initializer_list<IUnknown *>{texture, cube, vb, ib, target, declaration, vs})
        object->Release();
    // Everything except the declaration made by SetFVF has ended, because the device still uses
    // that declaration as its FVF.
    EXPECT_EQ(heard.destroyed, (std::multiset<std::string>{"texture", "cube", "vertices", "indices", "surface",
                                                           "declaration", "vertex shader"}));

    // A reset makes the swap chain again.
    ASSERT_EQ(device->SetFVF(0), D3D_OK);
    D3DPRESENT_PARAMETERS pp = windowedParameters(64, 48);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    // 2 original surfaces, plus the render target, plus the new back buffer and depth stencil,
    // gives 5 created. The render target and the two old swap-chain surfaces give 3 destroyed.
    EXPECT_EQ(heard.created.count("surface"), 5u);
    EXPECT_EQ(heard.destroyed.count("surface"), 3u);

    // The final release ends every remaining object, so each announced object has ended exactly
    // once.
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    EXPECT_TRUE(heard.alive.empty());
    EXPECT_EQ(heard.created, heard.destroyed);
}
