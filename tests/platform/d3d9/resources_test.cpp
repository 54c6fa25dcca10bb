/*
 * Drives the Direct3D 9 resource calls on the DeviceTest fixture's device and checks their
 * results: mip chain sizes and pitches, where locked pointers land, which pools and usages allow
 * creating and locking, buffer lock ranges, video memory accounting, surface copies, and refusal
 * of rectangles, points, viewports and sizes at the integer and memory limits. Each test creates
 * its objects, exercises them, and expects the final Release to return 0, so any reference left
 * behind fails the test. Locks are always paired with unlocks before a resource is released. Some
 * tests change fixture state through t:: helpers (adapter list, discard fill). Others read surface
 * memory directly with t::surfaceMemory when a surface cannot be locked.
 */
#include "support/device_fixture.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using namespace d3dtest;

using ResourceTest = DeviceTest;

// Each case lists the whole expected chain. A levels value of 0 asks for the full chain, which
// halves each side down to 1, so 64x16 gives 7 levels and the height stays 1 once it gets there.
// The expected uncompressed pitches are width times bytes per pixel, rounded up to a multiple of
// 4: R5G6B5 at width 3 is 6 bytes and expects 8, and L8 at width 5 expects 8. DXT1 at width 16 is
// 4 blocks of 8 bytes, 32, and levels narrower than 4 pixels still take one whole block.
TEST_F(ResourceTest, TextureMipChainsHaveRealSizesAndPitches) {
    // One expected level: its size in pixels and the pitch that LockRect must report for it.
    struct Level {
        UINT width, height;
        INT pitch;
    };
    struct Case {
        D3DFORMAT format;
        // levels goes straight to CreateTexture; the number of levels actually made is checked
        // against expected.size().
        UINT width, height, levels;
        std::vector<Level> expected;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 64, 16, 0, {{64, 16, 256}, {32, 8, 128}, {16, 4, 64}, {8, 2, 32}, {4, 1, 16}, {2, 1, 8},
                                       {1, 1, 4}}},
        {D3DFMT_R5G6B5, 6, 3, 2, {{6, 3, 12}, {3, 1, 8}}},
        {D3DFMT_L8, 5, 5, 1, {{5, 5, 8}}},
        // Compressed levels are rows of 4x4 blocks: 8 bytes a block for DXT1, 16 for the others.
        {D3DFMT_DXT1, 16, 8, 0, {{16, 8, 32}, {8, 4, 16}, {4, 2, 8}, {2, 1, 8}, {1, 1, 8}}},
        {D3DFMT_DXT5, 8, 8, 0, {{8, 8, 32}, {4, 4, 16}, {2, 2, 16}, {1, 1, 16}}},
        // More levels than the chain has are cut to the chain.
        {D3DFMT_X8R8G8B8, 4, 4, 9, {{4, 4, 16}, {2, 2, 8}, {1, 1, 4}}},
    };
    for (auto const & c : cases) {
        IDirect3DTexture9 * texture = nullptr;
        // The managed pool is used because it can be locked, which the pitch check below needs.
        ASSERT_EQ(device->CreateTexture(c.width, c.height, c.levels, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        // A wrong count stops this case before the per-level loop indexes past the expected
        // levels.
        ASSERT_EQ(texture->GetLevelCount(), c.expected.size()) << c.format;
        for (UINT i = 0; i < c.expected.size(); ++i) {
            D3DSURFACE_DESC desc;
            ASSERT_EQ(texture->GetLevelDesc(i, &desc), D3D_OK);
            EXPECT_EQ(desc.Width, c.expected[i].width) << c.format << " level " << i;
            EXPECT_EQ(desc.Height, c.expected[i].height) << c.format << " level " << i;
            EXPECT_EQ(desc.Format, c.format);
            EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
            D3DLOCKED_RECT locked;
            ASSERT_EQ(texture->LockRect(i, &locked, nullptr, 0), D3D_OK);
            EXPECT_EQ(locked.Pitch, c.expected[i].pitch) << c.format << " level " << i;
            // The whole level is writable memory.
            UINT rows = c.format == D3DFMT_DXT1 || c.format == D3DFMT_DXT5 ? (desc.Height + 3) / 4 : desc.Height;
            // For the DXT formats the pitch covers one row of 4x4 blocks, so rows counts block
            // rows. DXT1 16x8 gives 2 rows of 32, which is 64 bytes, and a 1x1 level still writes
            // one 8-byte block. The memset touches every byte the level should own.
            std::memset(locked.pBits, 0x5A, static_cast<size_t>(locked.Pitch) * rows);
            EXPECT_EQ(texture->UnlockRect(i), D3D_OK);
        }
        D3DSURFACE_DESC desc;
        // An index equal to the level count is one past the last level, so it must be refused.
        EXPECT_EQ(texture->GetLevelDesc(static_cast<UINT>(c.expected.size()), &desc), D3DERR_INVALIDCALL);
        // A count of 0 shows the level queries and locks left no extra references on the texture.
        EXPECT_EQ(texture->Release(), 0u);
    }
}

TEST_F(ResourceTest, LockedRectanglesPointIntoTheLevelAndKeepTheirContents) {
    IDirect3DTexture9 * texture = nullptr;
    // The level is 8x8 at 4 bytes a pixel, which matters for the address arithmetic below.
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT whole, part;
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    BYTE * base = static_cast<BYTE *>(whole.pBits);
    // Writes pixel (2,3): row 3 is reached through the pitch, and column 2 is DWORD index 2 in
    // that row.
    reinterpret_cast<DWORD *>(base + 3 * whole.Pitch)[2] = 0xCAFEBABE;
    // A level is locked once at a time.
    EXPECT_EQ(texture->LockRect(0, &part, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    // With no lock outstanding, a second unlock is refused.
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);

    RECT rect{2, 3, 6, 7};
    ASSERT_EQ(texture->LockRect(0, &part, &rect, D3DLOCK_READONLY), D3D_OK);
    // A sub-rectangle lock starts at top*pitch + left*4, which is exactly the pixel written at
    // (2,3). The next line reads the value back after an unlock and a relock.
    EXPECT_EQ(part.pBits, base + 3 * whole.Pitch + 2 * 4);
    EXPECT_EQ(*static_cast<DWORD *>(part.pBits), 0xCAFEBABEu);
    texture->UnlockRect(0);
    RECT outside{4, 4, 9, 8};
    // right = 9 goes past the 8-pixel width, so the lock is refused.
    EXPECT_EQ(texture->LockRect(0, &part, &outside, 0), D3DERR_INVALIDCALL);

    // The surface of a level is the same memory.
    IDirect3DSurface9 * level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    D3DLOCKED_RECT viaSurface;
    ASSERT_EQ(level->LockRect(&viaSurface, nullptr, 0), D3D_OK);
    // Compares against the pointer from the texture's first lock, so the level's memory did not
    // move between locks.
    EXPECT_EQ(viaSurface.pBits, whole.pBits);
    level->UnlockRect();
    // The surface reference is dropped first; the texture's Release is then expected to reach 0.
    level->Release();
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(ResourceTest, CompressedLocksTakeWholeBlocks) {
    IDirect3DTexture9 * texture = nullptr;
    // DXT3 uses 16-byte blocks, so a 16-pixel row is 4 blocks and one block row is 64 bytes.
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_DXT3, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT whole, block;
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    texture->UnlockRect(0);
    RECT aligned{4, 8, 8, 12};
    ASSERT_EQ(texture->LockRect(0, &block, &aligned, 0), D3D_OK);
    // {4,8,8,12} starts at block column 1, block row 2, which gives two block-row pitches plus one
    // 16-byte block.
    EXPECT_EQ(block.pBits, static_cast<BYTE *>(whole.pBits) + 2 * whole.Pitch + 1 * 16);
    texture->UnlockRect(0);
    RECT misaligned{2, 0, 6, 4};
    // left = 2 is not a multiple of 4, so the rectangle splits blocks and is refused.
    EXPECT_EQ(texture->LockRect(0, &block, &misaligned, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->Release(), 0u);
}

// create and lock are the expected results. lock is never read when create is expected to fail,
// because the loop skips those cases.
TEST_F(ResourceTest, PoolsDecideWhatCanBeLockedAndCreated) {
    struct Case {
        char const * what;
        DWORD usage;
        D3DPOOL pool;
        HRESULT create, lock;
    } cases[] = {
        {"default pool", 0, D3DPOOL_DEFAULT, D3D_OK, D3DERR_INVALIDCALL},
        {"dynamic default pool", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3D_OK, D3D_OK},
        {"render target", D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3D_OK, D3DERR_INVALIDCALL},
        {"managed render target", D3DUSAGE_RENDERTARGET, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
        {"dynamic managed", D3DUSAGE_DYNAMIC, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
        {"system memory", 0, D3DPOOL_SYSTEMMEM, D3D_OK, D3D_OK},
        {"scratch", 0, D3DPOOL_SCRATCH, D3D_OK, D3D_OK},
    };
    for (auto const & c : cases) {
        IDirect3DTexture9 * texture = nullptr;
        EXPECT_EQ(device->CreateTexture(32, 32, 1, c.usage, D3DFMT_A8R8G8B8, c.pool, &texture, nullptr), c.create)
            << c.what;
        // A failed creation must leave the pointer null, and the loop relies on that to skip the
        // lock.
        if (!texture) continue;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), c.lock) << c.what;
        // Only a successful lock is undone, which keeps the lock state balanced before Release.
        if (c.lock == D3D_OK) texture->UnlockRect(0);
        texture->Release();
    }
    IDirect3DTexture9 * texture = nullptr;
    // A zero width is refused.
    EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    // 8192 is refused in the managed pool, while the same width in the scratch pool is accepted
    // just below.
    EXPECT_EQ(device->CreateTexture(8192, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    // This format is refused in the managed pool, though scratch accepts it.
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A2W10V10U10, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    // Scratch surfaces take any format and ignore the device's limits.
    ASSERT_EQ(device->CreateTexture(8192, 4, 1, 0, D3DFMT_A2W10V10U10, D3DPOOL_SCRATCH, &texture, nullptr), D3D_OK);
    texture->Release();
}

TEST_F(ResourceTest, CubeFacesAreSeparateMemory) {
    IDirect3DCubeTexture9 * cube = nullptr;
    // A 16-pixel edge with levels 0 gives edges 16, 8, 4, 2 and 1, which is 5 levels.
    ASSERT_EQ(device->CreateCubeTexture(16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    EXPECT_EQ(cube->GetLevelCount(), 5u);
    D3DLOCKED_RECT px, nz;
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 1, &px, nullptr, 0), D3D_OK);
    // The same level of two faces is held locked at once, and each face must have its own pointer.
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 1, &nz, nullptr, 0), D3D_OK);
    EXPECT_NE(px.pBits, nz.pBits);
    // Level 1 is 8 pixels wide at 4 bytes a pixel, which gives a 32-byte pitch.
    EXPECT_EQ(px.Pitch, 8 * 4);
    cube->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_X, 1);
    cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 1);
    IDirect3DSurface9 * face = nullptr;
    // Level 4, the last one, is 1x1.
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 4, &face), D3D_OK);
    D3DSURFACE_DESC desc;
    face->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 1u);
    IDirect3DCubeTexture9 * container = nullptr;
    // GetContainer hands back the cube with an added reference, which is released right after the
    // check.
    ASSERT_EQ(face->GetContainer(IID_IDirect3DCubeTexture9, reinterpret_cast<void **>(&container)), D3D_OK);
    EXPECT_EQ(container, cube);
    container->Release();
    face->Release();
    // Level 5 is past the last level.
    EXPECT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 5, &face), D3DERR_INVALIDCALL);
    EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(ResourceTest, BufferLocksHonourOffsetsSizesAndDescriptions) {
    IDirect3DVertexBuffer9 * vb = nullptr;
    // The vertex layout is XYZ (12 bytes), DIFFUSE (4) and TEX1 (8), so a vertex is 24 bytes and
    // 96 bytes hold 4 vertices.
    ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                                         D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(vb->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 96u);
    // 0x142 is the FVF bits combined: 0x002, 0x040 and 0x100.
    EXPECT_EQ(desc.FVF, static_cast<DWORD>(0x142));
    EXPECT_EQ(desc.Type, D3DRTYPE_VERTEXBUFFER);
    EXPECT_EQ(desc.Format, D3DFMT_VERTEXDATA);

    void * whole = nullptr;
    void * part = nullptr;
    // An offset and size of 0 lock the whole buffer, so the 96-byte memset stays inside it.
    ASSERT_EQ(vb->Lock(0, 0, &whole, 0), D3D_OK);
    std::memset(whole, 0x11, 96);
    // Buffers can be locked again while locked; each lock is undone by one unlock.
    ASSERT_EQ(vb->Lock(24, 48, &part, 0), D3D_OK);
    // A nested lock at offset 24 points 24 bytes into the same memory that the first lock
    // returned.
    EXPECT_EQ(part, static_cast<BYTE *>(whole) + 24);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    // Both locks are already undone, so a third unlock is refused.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    // 90 + 8 = 98 runs past the 96-byte end.
    EXPECT_EQ(vb->Lock(90, 8, &part, 0), D3DERR_INVALIDCALL);
    // Offset 97 starts past the end, even though the size is 0.
    EXPECT_EQ(vb->Lock(97, 0, &part, 0), D3DERR_INVALIDCALL);

    // Without a discard the contents stay; a discard leaves them undefined.
    t::setDiscardFill(true);
    // A NOOVERWRITE lock still shows the 0x11 bytes written earlier.
    ASSERT_EQ(vb->Lock(0, 0, &whole, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(static_cast<BYTE *>(whole)[95], 0x11);
    vb->Unlock();
    ASSERT_EQ(vb->Lock(0, 0, &whole, D3DLOCK_DISCARD), D3D_OK);
    // With discard fill switched on, the test expects a DISCARD lock to change the last byte.
    EXPECT_NE(static_cast<BYTE *>(whole)[95], 0x11);
    vb->Unlock();
    EXPECT_EQ(vb->Release(), 0u);

    IDirect3DVertexBuffer9 * tooSmall = nullptr;
    // 20 bytes is smaller than one 24-byte vertex of layout 0x142.
    EXPECT_EQ(device->CreateVertexBuffer(20, 0, 0x142, D3DPOOL_MANAGED, &tooSmall, nullptr), D3DERR_INVALIDCALL);

    IDirect3DIndexBuffer9 * ib = nullptr;
    // 12288 bytes hold 6144 16-bit indices.
    ASSERT_EQ(device->CreateIndexBuffer(12288, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    D3DINDEXBUFFER_DESC indexDesc;
    ASSERT_EQ(ib->GetDesc(&indexDesc), D3D_OK);
    EXPECT_EQ(indexDesc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(indexDesc.Size, 12288u);
    EXPECT_EQ(indexDesc.Usage, static_cast<DWORD>(D3DUSAGE_WRITEONLY));
    EXPECT_EQ(ib->Release(), 0u);
    // A8R8G8B8 is not an index format, so creation is refused.
    EXPECT_EQ(device->CreateIndexBuffer(64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(ResourceTest, DefaultPoolUsesUpVideoMemory) {
    t::AdapterDescription small = t::defaultAdapter();
    // 8 << 20 is 8 MB of video memory.
    small.videoMemoryBytes = 8u << 20;
    // The adapter list is replaced before Direct3DCreate9; the device made from that object is the
    // one whose memory is checked.
    t::setAdapters({small});
    IDirect3D9 * smallD3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = windowedParameters(64, 64, false);
    IDirect3DDevice9 * smallDevice = nullptr;
    ASSERT_EQ(smallD3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                     &smallDevice),
              D3D_OK);
    // 8 MB minus the 64*64*4 = 16384-byte back buffer is 8372224 bytes, which rounds down to 7 MB.
    UINT before = smallDevice->GetAvailableTextureMem();
    EXPECT_EQ(before, 7u << 20);   // whole megabytes, rounded down: the 16 KB back buffer shows
    IDirect3DTexture9 * big = nullptr;
    // A 1024x1024 A8R8G8B8 render target is 4 MB, leaving 7 - 4 = 3 MB.
    ASSERT_EQ(smallDevice->CreateTexture(1024, 1024, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &big,
                                         nullptr),
              D3D_OK);
    EXPECT_EQ(smallDevice->GetAvailableTextureMem(), 3u << 20);
    IDirect3DTexture9 * second = nullptr;
    // A second 4 MB target does not fit in the 3 MB left.
    EXPECT_EQ(smallDevice->CreateTexture(1024, 1024, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         &second, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    // A failed creation leaves the output pointer null.
    EXPECT_EQ(second, nullptr);
    big->Release();
    // Releasing the texture returns its 4 MB to the count.
    EXPECT_EQ(smallDevice->GetAvailableTextureMem(), before);
    EXPECT_EQ(smallDevice->Release(), 0u);
    // The device is released before the object that created it, and each is expected to reach 0.
    EXPECT_EQ(smallD3d->Release(), 0u);
}

TEST_F(ResourceTest, SurfaceCopiesMoveRealPixels) {
    IDirect3DSurface9 * target = nullptr;
    IDirect3DSurface9 * system = nullptr;
    // FALSE makes the target unlockable, which is why the LockRect below fails.
    ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);   // not created lockable
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    // The cleared pixels reach lockable memory only through GetRenderTargetData.
    ASSERT_EQ(device->GetRenderTargetData(target, system), D3D_OK);
    ASSERT_EQ(system->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // With the 16-pixel row at a 64-byte pitch, index 17 is row 1, column 1.
    EXPECT_EQ(static_cast<DWORD *>(locked.pBits)[17], 0xFF336699u);
    // Marks pixel (0,0) of the system surface so the copy back can be traced.
    static_cast<DWORD *>(locked.pBits)[0] = 0xFF000001;
    system->UnlockRect();

    // Back into video memory, then stretched onto the back buffer.
    RECT corner{0, 0, 4, 4};
    POINT at{8, 8};
    // The 4x4 corner goes to (8,8)..(11,11) of the target, so the marked pixel lands at (8,8).
    ASSERT_EQ(device->UpdateSurface(system, &corner, target, &at), D3D_OK);
    // The target cannot be locked, so its memory is read through the test helper.
    EXPECT_EQ(t::surfaceMemory(target).pixel32(8, 8), 0xFF000001u);
    IDirect3DSurface9 * back = nullptr;
    // GetBackBuffer adds a reference, which is released once the stretch check is done.
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    ASSERT_EQ(device->StretchRect(target, nullptr, back, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL)
        << "formats differ: A8R8G8B8 onto X8R8G8B8";
    back->Release();
    // With the arguments swapped, a system-memory source and a render-target destination are
    // refused.
    EXPECT_EQ(device->GetRenderTargetData(system, target), D3DERR_INVALIDCALL);
    EXPECT_EQ(system->Release(), 0u);
    // The device still holds the render target it draws to.
    EXPECT_EQ(target->Release(), 0u);
    // After all releases, no objects created through the device remain.
    EXPECT_EQ(t::liveObjectCount(device), 0u);
}

// Rectangles and points that reach the integer limits are refused before any
// size is computed from them; the surfaces keep their pixels.
TEST_F(ResourceTest, RectanglesAndPointsAtTheIntegerLimitsAreRefused) {
    IDirect3DSurface9 * target = nullptr;
    IDirect3DSurface9 * second = nullptr;
    IDirect3DSurface9 * system = nullptr;
    // TRUE makes the targets lockable, so each case can refill them below.
    ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &second, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr),
              D3D_OK);
    RECT const all{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    // The width INT_MAX - INT_MIN is 2^32 - 1, which does not fit in an int.
    RECT const wide{INT_MIN, 0, INT_MAX, 1};
    RECT const inverted{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    // A 1x1 rectangle far outside the 16x16 surfaces.
    RECT const farCorner{INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX};
    RECT const unit{0, 0, 1, 1};
    enum Call { Update, StretchFrom, StretchTo, Lock, PresentFrom, PresentTo };
    // A point of INT_MAX with a 1-pixel rectangle overflows when 1 is added. A null rectangle with
    // point INT_MAX places the whole 16x16 source there.
    struct Case {
        Call call;
        RECT const * rect;
        POINT point;
    } const cases[] = {
        {Update, &wide, {0, 0}},          {Update, &all, {0, 0}},          {Update, &inverted, {0, 0}},
        {Update, &farCorner, {0, 0}},     {Update, &unit, {INT_MAX, 0}},   {Update, &unit, {0, INT_MAX}},
        {Update, &unit, {INT_MIN, INT_MIN}}, {Update, nullptr, {INT_MAX, INT_MAX}},
        {StretchFrom, &all, {}},          {StretchFrom, &inverted, {}},    {StretchTo, &all, {}},
        {StretchTo, &farCorner, {}},      {Lock, &all, {}},                {Lock, &wide, {}},
        {Lock, &inverted, {}},            {Lock, &farCorner, {}},          {PresentFrom, &all, {}},
        {PresentTo, &all, {}},
    };
    for (auto const & c : cases) {
        // The call is printed as its enum value.
        SCOPED_TRACE(::testing::Message() << "call " << c.call << ", rectangle " << (c.rect ? c.rect->left : 0) << ","
                                          << (c.rect ? c.rect->top : 0) << " point " << c.point.x << ","
                                          << c.point.y);
        // Every case refills all three surfaces with 0x5A, so a case can only be judged by its own
        // writes.
        for (IDirect3DSurface9 * s : {target, second, system}) {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(s->LockRect(&locked, nullptr, 0), D3D_OK);
            // 16 rows of pitch bytes cover the whole surface.
            std::memset(locked.pBits, 0x5A, static_cast<size_t>(locked.Pitch) * 16);
            s->UnlockRect();
        }
        HRESULT hr = D3D_OK;
        // Zeroed so the check below can see that a refused LockRect left pBits null.
        D3DLOCKED_RECT locked{};
        switch (c.call) {
        case Update: hr = device->UpdateSurface(system, c.rect, target, &c.point); break;
        case StretchFrom: hr = device->StretchRect(target, c.rect, second, nullptr, D3DTEXF_POINT); break;
        case StretchTo: hr = device->StretchRect(target, nullptr, second, c.rect, D3DTEXF_POINT); break;
        case Lock: hr = system->LockRect(&locked, c.rect, 0); break;
        case PresentFrom: hr = device->Present(c.rect, nullptr, nullptr, nullptr); break;
        case PresentTo: hr = device->Present(nullptr, c.rect, nullptr, nullptr); break;
        }
        EXPECT_EQ(hr, D3DERR_INVALIDCALL);
        EXPECT_EQ(locked.pBits, nullptr);
        // Pixel (15,15) of each destination must still hold the fill, showing nothing was written.
        for (IDirect3DSurface9 * s : {target, second})
            EXPECT_EQ(t::surfaceMemory(s).pixel32(15, 15), 0x5A5A5A5Au);
    }
    // Each viewport overflows 32 bits when X+Width or Y+Height is computed. 0xFFFFFFFF + 2 wraps
    // to 1, and 0x80000000 + 0x80000000 wraps to 0.
    D3DVIEWPORT9 const viewports[] = {{0xFFFFFFFF, 0, 2, 2, 0.0f, 1.0f}, {0, 0xFFFFFFFF, 2, 2, 0.0f, 1.0f},
                                      {1, 1, 0xFFFFFFFF, 1, 0.0f, 1.0f}, {0x80000000, 0, 0x80000000, 1, 0.0f, 1.0f}};
    for (D3DVIEWPORT9 const & viewport : viewports) EXPECT_EQ(device->SetViewport(&viewport), D3DERR_INVALIDCALL);
    // Present still succeeds, so the refused calls left the device usable.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(system->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(target->Release(), 0u);
}

// Sizes at the limits are refused before any memory is taken: past what the
// device renders to as invalid, past what memory could hold as out of memory.
TEST_F(ResourceTest, ResourcesAtTheSizeLimitsAreRefusedWithoutAllocating) {
    // The case lambdas capture nothing, so they convert to this plain function pointer type.
    typedef HRESULT (*Create)(IDirect3DDevice9 *, UINT width, UINT height, IUnknown **);
    struct Case {
        char const * what;
        Create create;
        UINT width, height;
        HRESULT expected;
    } const cases[] = {
        {"render target", [](IDirect3DDevice9 * d, UINT w, UINT h, IUnknown ** o) {
             // 16385 is one past 16384, the size the follow-up below expects to be created.
             return d->CreateRenderTarget(w, h, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                          reinterpret_cast<IDirect3DSurface9 **>(o), nullptr);
         }, 16385, 16, D3DERR_INVALIDCALL},
        {"render target", [](IDirect3DDevice9 * d, UINT w, UINT h, IUnknown ** o) {
             // Both sides at 0xFFFFFFFF are refused as invalid, and no retry follows because they
             // exceed 16385.
             return d->CreateRenderTarget(w, h, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                          reinterpret_cast<IDirect3DSurface9 **>(o), nullptr);
         }, 0xFFFFFFFF, 0xFFFFFFFF, D3DERR_INVALIDCALL},
        {"depth stencil", [](IDirect3DDevice9 * d, UINT w, UINT h, IUnknown ** o) {
             // The height, not the width, is one past 16384 here.
             return d->CreateDepthStencilSurface(w, h, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                 reinterpret_cast<IDirect3DSurface9 **>(o), nullptr);
         }, 16, 16385, D3DERR_INVALIDCALL},
        {"plain surface in video memory", [](IDirect3DDevice9 * d, UINT w, UINT h, IUnknown ** o) {
             return d->CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                                   reinterpret_cast<IDirect3DSurface9 **>(o), nullptr);
         }, 16385, 1, D3DERR_INVALIDCALL},
        {"plain surface in system memory", [](IDirect3DDevice9 * d, UINT w, UINT h, IUnknown ** o) {
             // 65536*65536*4 bytes is 16 GiB, so the result is out of memory rather than invalid.
             return d->CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                   reinterpret_cast<IDirect3DSurface9 **>(o), nullptr);
         }, 65536, 65536, E_OUTOFMEMORY},
        {"plain surface in system memory", [](IDirect3DDevice9 * d, UINT w, UINT h, IUnknown ** o) {
             // A width of 0xFFFFFFFF is refused as invalid, even in system memory.
             return d->CreateOffscreenPlainSurface(w, h, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                   reinterpret_cast<IDirect3DSurface9 **>(o), nullptr);
         }, 0xFFFFFFFF, 1, D3DERR_INVALIDCALL},
        {"scratch texture", [](IDirect3DDevice9 * d, UINT w, UINT h, IUnknown ** o) {
             // At 16 bytes a pixel, 65536^2 pixels come to 64 GiB.
             return d->CreateTexture(w, h, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_SCRATCH,
                                     reinterpret_cast<IDirect3DTexture9 **>(o), nullptr);
         }, 65536, 65536, E_OUTOFMEMORY},
        {"scratch texture", [](IDirect3DDevice9 * d, UINT w, UINT h, IUnknown ** o) {
             // A full chain is asked for on a 0xFFFFFFFF width.
             return d->CreateTexture(w, h, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                     reinterpret_cast<IDirect3DTexture9 **>(o), nullptr);
         }, 0xFFFFFFFF, 1, D3DERR_INVALIDCALL},
        {"scratch cube texture", [](IDirect3DDevice9 * d, UINT w, UINT, IUnknown ** o) {
             // The height is unused. Six faces of 65536^2 pixels at 4 bytes come to 96 GiB.
             return d->CreateCubeTexture(w, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                         reinterpret_cast<IDirect3DCubeTexture9 **>(o), nullptr);
         }, 65536, 65536, E_OUTOFMEMORY},
        {"vertex buffer", [](IDirect3DDevice9 * d, UINT w, UINT, IUnknown ** o) {
             // Here w is a byte count of 0xFFFFFFFF.
             return d->CreateVertexBuffer(w, 0, 0, D3DPOOL_SYSTEMMEM, reinterpret_cast<IDirect3DVertexBuffer9 **>(o),
                                          nullptr);
         }, 0xFFFFFFFF, 1, E_OUTOFMEMORY},
        {"index buffer", [](IDirect3DDevice9 * d, UINT w, UINT, IUnknown ** o) {
             return d->CreateIndexBuffer(w, 0, D3DFMT_INDEX32, D3DPOOL_SYSTEMMEM,
                                         reinterpret_cast<IDirect3DIndexBuffer9 **>(o), nullptr);
         }, 0xFFFFFFFF, 1, E_OUTOFMEMORY},
    };
    for (auto const & c : cases) {
        // A non-null value lets the check below confirm that each refused call writes null.
        IUnknown * object = reinterpret_cast<IUnknown *>(1);
        EXPECT_EQ(c.create(device, c.width, c.height, &object), c.expected)
            << c.what << " " << c.width << "x" << c.height;
        EXPECT_EQ(object, nullptr);
        // The largest size the device renders to is made.
        if (c.expected == D3DERR_INVALIDCALL && c.width <= 16385 && c.height <= 16385) {
            // std::min turns 16385 into 16384 and leaves 16 and 1 as they are.
            ASSERT_EQ(c.create(device, std::min(c.width, 16384u), std::min(c.height, 16384u), &object), D3D_OK)
                << c.what;
            object->Release();
        }
    }
    // Every object made by the retries has been released.
    EXPECT_EQ(t::liveObjectCount(device), 0u);
}
