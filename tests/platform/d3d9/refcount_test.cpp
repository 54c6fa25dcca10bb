/*
 * Checks COM reference counts on device objects and which objects a device will bind. Resources
 * hold their device, a texture level shares its texture's count, and bound objects live on through
 * the device's own reference even when the application count reaches zero. A state block can
 * outlive its device's last application reference. Any call given an object from another device,
 * or one the application implements itself, is refused. countOf reads a count without changing it,
 * and Objects creates one of each object kind on a given device so the same calls can be tried
 * with one's own objects and another's.
 */
#include "support/device_fixture.h"

using namespace d3dtest;

using RefCountTest = DeviceTest;

namespace {
// Reads a count: if it is 2, AddRef makes 3 and Release returns 2, leaving the object as it was.
ULONG countOf(IUnknown * object) {
    object->AddRef();
    return object->Release();
}
}  // namespace

TEST_F(RefCountTest, ReleaseReportsTheRemainingCount) {
    IDirect3DTexture9 * texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Creation gives 1, so AddRef makes 2 and Release brings it back to 1.
    EXPECT_EQ(texture->AddRef(), 2u);
    EXPECT_EQ(texture->Release(), 1u);

    // A level shares the count of its texture.
    IDirect3DSurface9 * level = nullptr;
    // Zero levels requested gives the full chain for 8x8 (8, 4, 2, 1), so level 2 exists.
    ASSERT_EQ(texture->GetSurfaceLevel(2, &level), D3D_OK);
    EXPECT_EQ(countOf(texture), 2u);
    // Releasing the level returns the texture's count, which drops from 2 to 1.
    EXPECT_EQ(level->Release(), 1u);

    IDirect3DBaseTexture9 * base = nullptr;
    ASSERT_EQ(texture->QueryInterface(IID_IDirect3DBaseTexture9, reinterpret_cast<void **>(&base)), D3D_OK);
    // QueryInterface hands back the same object with one more reference, which the Release that
    // follows removes.
    EXPECT_EQ(base, static_cast<IDirect3DBaseTexture9 *>(texture));
    EXPECT_EQ(base->Release(), 1u);
    // Non-null to begin with, so the test sees the refused query clear it.
    void * none = reinterpret_cast<void *>(1);
    EXPECT_EQ(texture->QueryInterface(IID_IDirect3DVertexBuffer9, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    // Every resource holds its device.
    ULONG deviceCount = countOf(device);
    // One reference belongs to the fixture and one to the texture.
    EXPECT_EQ(deviceCount, 2u);
    EXPECT_EQ(texture->Release(), 0u);
    // Freeing the texture gives back its hold on the device, leaving the fixture's alone.
    EXPECT_EQ(countOf(device), 1u);
    EXPECT_EQ(t::liveObjectCount(device), 0u);
}

TEST_F(RefCountTest, BoundObjectsOutliveTheirLastRelease) {
    IDirect3DTexture9 * texture = nullptr;
    IDirect3DVertexBuffer9 * vb = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, 16), D3D_OK);
    // Binding takes the device's own reference, not one the application sees.
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(vb->Release(), 0u);
    // Objects held only by a binding are not counted as live.
    EXPECT_EQ(t::liveObjectCount(device), 0u);

    // Still there, and handed out again with a new reference.
    IDirect3DBaseTexture9 * bound = nullptr;
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, static_cast<IDirect3DBaseTexture9 *>(texture));
    EXPECT_EQ(static_cast<IDirect3DTexture9 *>(bound)->GetLevelCount(), 1u);
    // GetTexture added a reference, and releasing it brings the count back to zero; the binding
    // still holds the texture.
    EXPECT_EQ(bound->Release(), 0u);
    IDirect3DVertexBuffer9 * stream = nullptr;
    // Both start at values the call must overwrite, so the checks show it wrote them.
    UINT offset = 1, stride = 0;
    ASSERT_EQ(device->GetStreamSource(0, &stream, &offset, &stride), D3D_OK);
    EXPECT_EQ(stream, vb);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(stride, 16u);
    stream->Release();

    // Unbinding lets them go (AddressSanitizer sees a use after this).
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    // After unbinding, nothing is bound at stage 0.
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(RefCountTest, ReleasingTheDeviceFirstKeepsItAliveForItsResources) {
    IDirect3DIndexBuffer9 * ib = nullptr;
    IDirect3DStateBlock9 * block = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(32, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    ASSERT_EQ(device->SetIndices(ib), D3D_OK);
    // A state block of type D3DSBT_ALL captures the index buffer bound just before, so unbinding
    // it afterwards does not free it.
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    ASSERT_EQ(device->SetIndices(nullptr), D3D_OK);
    EXPECT_EQ(ib->Release(), 0u);   // the state block still holds it

    EXPECT_EQ(device->Release(), 1u);   // the state block holds the device
    IDirect3DDevice9 * owner = nullptr;
    // GetDevice adds a device reference, which the Release that follows removes.
    ASSERT_EQ(block->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    owner->Release();
    // Applying the block rebinds the index buffer it captured.
    ASSERT_EQ(block->Apply(), D3D_OK);
    IDirect3DIndexBuffer9 * restored = nullptr;
    ASSERT_EQ(device->GetIndices(&restored), D3D_OK);
    EXPECT_EQ(restored, ib);
    restored->Release();
    // The last reference goes with the block; the device and the buffer with it.
    EXPECT_EQ(block->Release(), 0u);
    // The device went with the block, so the pointer is cleared and no longer names a freed
    // device.
    device = nullptr;
}

TEST_F(RefCountTest, SwapChainSurfacesAreTheDevicesOwn) {
    IDirect3DSurface9 * back = nullptr;
    IDirect3DSurface9 * target = nullptr;
    IDirect3DSurface9 * depth = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    // Render target 0 is the back buffer, so both calls return the same surface with two
    // references, released down to 0.
    EXPECT_EQ(back, target);
    EXPECT_EQ(target->Release(), 1u);
    EXPECT_EQ(back->Release(), 0u);
    D3DSURFACE_DESC desc;
    depth->GetDesc(&desc);
    // The depth surface comes with the device in D24S8 as a depth-stencil surface.
    EXPECT_EQ(desc.Format, D3DFMT_D24S8);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_DEPTHSTENCIL));
    IDirect3DDevice9 * container = nullptr;
    // The device counts as the depth surface's container; GetContainer adds a reference, which is
    // then released.
    ASSERT_EQ(depth->GetContainer(IID_IDirect3DDevice9, reinterpret_cast<void **>(&container)), D3D_OK);
    EXPECT_EQ(container, device);
    container->Release();
    EXPECT_EQ(depth->Release(), 0u);
    // Back buffer index 1 and render target index 1 are both refused for this device.
    EXPECT_EQ(device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &back), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderTarget(1, &target), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    // Once the depth surface is unset, asking for it returns NOTFOUND rather than an object.
    EXPECT_EQ(device->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
}

// A device binds only its own objects: one of another device, or one the
// application implements itself, is refused and gains no reference.
TEST_F(RefCountTest, ObjectsOfAnotherDeviceOrOfTheApplicationAreNotBound) {
    // An application-made shader whose count only changes through its own AddRef and Release, so
    // refs shows whether the device tried to keep it.
    struct OwnShader final : IDirect3DVertexShader9 {
        ULONG refs = 1;
        HRESULT QueryInterface(REFIID, void ** object) override {
            if (object) *object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override { return --refs; }
        HRESULT GetDevice(IDirect3DDevice9 **) override { return D3DERR_INVALIDCALL; }
        HRESULT GetFunction(void *, UINT *) override { return D3DERR_INVALIDCALL; }
    } own;
    EXPECT_EQ(device->SetVertexShader(&own), D3DERR_INVALIDCALL);
    // Still 1: the refused call took no reference.
    EXPECT_EQ(own.refs, 1u);

    D3DPRESENT_PARAMETERS pp = windowedParameters();
    IDirect3DDevice9 * other = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &pp, &other),
              D3D_OK);
    IDirect3DTexture9 * texture = nullptr;
    IDirect3DVertexBuffer9 * vb = nullptr;
    IDirect3DIndexBuffer9 * ib = nullptr;
    ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(other->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    ASSERT_EQ(other->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    EXPECT_EQ(device->SetTexture(0, texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetStreamSource(0, vb, 0, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetIndices(ib), D3DERR_INVALIDCALL);
    // The same texture is accepted by the device that made it, then unbound so its Release can
    // reach zero.
    EXPECT_EQ(other->SetTexture(0, texture), D3D_OK);   // its own device takes it
    EXPECT_EQ(other->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(ib->Release(), 0u);
    EXPECT_EQ(other->Release(), 0u);
}

namespace {

// One of every kind of object a device call takes, made on one device.
struct Objects {
    // Uses EXPECT, so a failed creation is reported and its member stays null; the destructor
    // skips null members.
    explicit Objects(IDirect3DDevice9 * d) {
        static DWORD const vertexCode[] = {0xFFFE0200, 0x0000FFFF};
        static DWORD const pixelCode[] = {0xFFFF0200, 0x0000FFFF};
        static D3DVERTEXELEMENT9 const elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
        // Two render targets, so StretchRect has both a source and a destination on the same
        // device.
        for (IDirect3DSurface9 ** s : {&target, &second})
            EXPECT_EQ(d->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, s, nullptr), D3D_OK);
        EXPECT_EQ(d->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
        EXPECT_EQ(d->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
                  D3D_OK);
        EXPECT_EQ(d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        EXPECT_EQ(d->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
        EXPECT_EQ(d->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
        EXPECT_EQ(d->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        EXPECT_EQ(d->CreateVertexShader(vertexCode, &vertexShader), D3D_OK);
        EXPECT_EQ(d->CreatePixelShader(pixelCode, &pixelShader), D3D_OK);
    }
    ~Objects() {
        // Releases whatever was created; members left null are skipped.
        for (IUnknown * o : std::initializer_list<IUnknown *>{target, second, system, depth, texture, vertices,
                                                               indices, declaration, vertexShader, pixelShader})
            if (o) o->Release();
    }
    // Pixel (1, 1) of a surface.
    static DWORD pixel(IDirect3DSurface9 * surface) { return t::surfaceMemory(surface).pixel32(1, 1); }

    IDirect3DSurface9 * target = nullptr;
    IDirect3DSurface9 * second = nullptr;
    IDirect3DSurface9 * system = nullptr;
    IDirect3DSurface9 * depth = nullptr;
    IDirect3DTexture9 * texture = nullptr;
    IDirect3DVertexBuffer9 * vertices = nullptr;
    IDirect3DIndexBuffer9 * indices = nullptr;
    IDirect3DVertexDeclaration9 * declaration = nullptr;
    IDirect3DVertexShader9 * vertexShader = nullptr;
    IDirect3DPixelShader9 * pixelShader = nullptr;
};

}  // namespace

// Every call that takes an object refuses one of another device, whichever of
// its arguments it is, and leaves the pixels alone; the same call with the
// caller's own objects goes through.
TEST_F(RefCountTest, EveryCallRefusesObjectsOfAnotherDevice) {
    D3DPRESENT_PARAMETERS pp = windowedParameters();
    IDirect3DDevice9 * other = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &pp, &other),
              D3D_OK);
    {
        Objects mine(device), theirs(other);
        // from: the object read (or the only one); to: the one written.
        typedef HRESULT (*Call)(IDirect3DDevice9 *, Objects const & from, Objects const & to);
        struct Case {
            char const * call;
            Call run;
            // Copy cases run a second time with only the destination foreign.
            bool copy = false;   // reads from and writes to
        } const cases[] = {
            {"UpdateSurface", [](IDirect3DDevice9 * d, Objects const & f, Objects const & t) {
                 return d->UpdateSurface(f.system, nullptr, t.target, nullptr);
             }, true},
            {"GetRenderTargetData", [](IDirect3DDevice9 * d, Objects const & f, Objects const & t) {
                 return d->GetRenderTargetData(f.target, t.system);
             }, true},
            {"StretchRect", [](IDirect3DDevice9 * d, Objects const & f, Objects const & t) {
                 return d->StretchRect(f.target, nullptr, t.second, nullptr, D3DTEXF_POINT);
             }, true},
            {"SetRenderTarget", [](IDirect3DDevice9 * d, Objects const & f, Objects const &) {
                 return d->SetRenderTarget(0, f.target);
             }},
            {"SetDepthStencilSurface", [](IDirect3DDevice9 * d, Objects const & f, Objects const &) {
                 return d->SetDepthStencilSurface(f.depth);
             }},
            {"SetTexture", [](IDirect3DDevice9 * d, Objects const & f, Objects const &) {
                 return d->SetTexture(0, f.texture);
             }},
            {"SetStreamSource", [](IDirect3DDevice9 * d, Objects const & f, Objects const &) {
                 return d->SetStreamSource(0, f.vertices, 0, 12);
             }},
            {"SetIndices", [](IDirect3DDevice9 * d, Objects const & f, Objects const &) {
                 return d->SetIndices(f.indices);
             }},
            {"SetVertexDeclaration", [](IDirect3DDevice9 * d, Objects const & f, Objects const &) {
                 return d->SetVertexDeclaration(f.declaration);
             }},
            {"SetVertexShader", [](IDirect3DDevice9 * d, Objects const & f, Objects const &) {
                 return d->SetVertexShader(f.vertexShader);
             }},
            {"SetPixelShader", [](IDirect3DDevice9 * d, Objects const & f, Objects const &) {
                 return d->SetPixelShader(f.pixelShader);
             }},
            {"SetCursorProperties", [](IDirect3DDevice9 * d, Objects const & f, Objects const &) {
                 return d->SetCursorProperties(0, 0, f.system);
             }},
            {"a state block recording SetTexture", [](IDirect3DDevice9 * d, Objects const & f, Objects const &) {
                 d->BeginStateBlock();
                 HRESULT hr = d->SetTexture(1, f.texture);
                 IDirect3DStateBlock9 * block = nullptr;
                 d->EndStateBlock(&block);
                 if (block) block->Release();
                 return hr;
             }},
        };
        for (auto const & c : cases) {
            SCOPED_TRACE(c.call);
            // All six surfaces, the caller's and the other device's, are given known pixels before
            // each case and checked after the refused calls.
            auto surfaces = {mine.target, mine.second, mine.system, theirs.target, theirs.second, theirs.system};
            auto before = [&](IDirect3DSurface9 * s) {
                // System-memory surfaces get a different value from render targets, so a copy
                // between the two would show.
                return s == mine.system || s == theirs.system ? 0xFFABCDEFu : 0xFF123456u;
            };
            for (IDirect3DSurface9 * s : surfaces) {
                D3DLOCKED_RECT locked;
                ASSERT_EQ(s->LockRect(&locked, nullptr, 0), D3D_OK);
                // Index 17 is pixel (1, 1) when a row is 16 DWORDs, which is the pixel that
                // Objects::pixel reads back.
                static_cast<DWORD *>(locked.pBits)[17] = before(s);
                s->UnlockRect();
            }
            // Runs with the other device's objects as the source and the caller's as the
            // destination.
            EXPECT_EQ(c.run(device, theirs, mine), D3DERR_INVALIDCALL) << "the object read is the other device's";
            if (c.copy)
                EXPECT_EQ(c.run(device, mine, theirs), D3DERR_INVALIDCALL)
                    << "the object written is the other device's";
            // Checked before the caller's own run, which is allowed to change pixels.
            for (IDirect3DSurface9 * s : surfaces) EXPECT_EQ(Objects::pixel(s), before(s));
            // The successful run leaves the caller's objects bound, which the resets after the
            // loop undo.
            EXPECT_EQ(c.run(device, mine, mine), D3D_OK) << "the caller's own objects";
        }
        // Puts the back buffer back as render target and clears every other binding, so that
        // leaving the block, which releases mine, leaves none of its objects bound.
        IDirect3DSurface9 * back = nullptr;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        device->SetRenderTarget(0, back);
        back->Release();
        device->SetDepthStencilSurface(nullptr);
        device->SetTexture(0, nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device->SetVertexDeclaration(nullptr);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
    // The other device's objects were released when the block ended, so this last Release frees
    // it.
    EXPECT_EQ(other->Release(), 0u);
}
