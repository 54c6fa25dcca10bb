/*
 * Tests the dx_aux helpers against the device fixture: making textures, render targets and
 * depth-stencil surfaces, reading level sizes and surfaces, throwing EDXError with the HRESULT and
 * source file on failure, and copy_texture_level. That helper finds a source level by exact size
 * and copies it into a new single-level managed texture row by row, honouring each pitch.
 * fillLevel writes a known byte pattern with marked padding and rowsOf reads back only the row
 * bytes, so padding never enters a comparison. t::failCall makes a chosen device call fail with a
 * given result.
 */
#include <gtest/gtest.h>

#include "engine/BaseError.h"
#include "engine/device/dx_aux.h"
#include "support/device_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace t = platform::testing::d3d9;

namespace {

using DxDeviceHelpers = d3dtest::DeviceTest;

// Runs f and returns the EDXError it throws.
EDXError thrownBy(std::function<void()> const & f) {
    // Only EDXError is caught; any other exception leaves the test.
    try {
        f();
    } catch (EDXError const & e) {
        return e;
    }
    // No throw: the test fails, and the empty error returned here matches none of the expected
    // messages or results.
    ADD_FAILURE() << "no EDXError";
    return EDXError(0, "", "", 0);
}

void expectFromDxHelpers(EDXError const & e, std::string const & message, HRESULT result) {
    EXPECT_EQ(std::string(e.what()), message);
    EXPECT_EQ(e.getDXResult(), result);
    std::string const file = e.getFileName();
    // A substring search, so path prefixes and the file extension do not matter; a match shows the
    // throw came from the helper.
    EXPECT_NE(file.find("src/engine/device/dx_aux"), std::string::npos) << file;
}

// Writes 'value + row * 16 + column' into every byte of each row of a
// level and 0xEE into the padding after the row.
void fillLevel(IDirect3DTexture9 & texture, UINT level, UINT rows, UINT rowBytes) {
    D3DLOCKED_RECT locked;
    // An ASSERT in a void helper only returns from the helper, not from the test.
    ASSERT_EQ(texture.LockRect(level, &locked, nullptr, 0), D3D_OK);
    BYTE * bits = static_cast<BYTE *>(locked.pBits);
    for (UINT row = 0; row < rows; ++row)
        for (UINT i = 0; i < static_cast<UINT>(locked.Pitch); ++i)
            bits[row * locked.Pitch + i] = i < rowBytes ? static_cast<BYTE>(0x10 + row * 16 + i) : 0xEE;
    texture.UnlockRect(level);
}

std::vector<BYTE> rowsOf(IDirect3DTexture9 & texture, UINT level, UINT rows, UINT rowBytes) {
    std::vector<BYTE> bytes;
    D3DLOCKED_RECT locked;
    // A failed lock gives an empty vector, which differs from any non-empty expected rows.
    if (texture.LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return bytes;
    BYTE const * bits = static_cast<BYTE const *>(locked.pBits);
    for (UINT row = 0; row < rows; ++row) {
        BYTE const * start = bits + row * locked.Pitch;
        // Takes only rowBytes from each row's start, skipping whatever padding the pitch adds.
        bytes.insert(bytes.end(), start, start + rowBytes);
    }
    texture.UnlockRect(level);
    return bytes;
}

}  // namespace

TEST_F(DxDeviceHelpers, CreatesTexturesTargetsAndDepthStencils) {
    // Level count 0 asks for the full chain: 64x32, 32x16, 16x8, 8x4, 4x2, 2x1, 1x1 is 7 levels,
    // and level 2 is 16x8.
    com_ptr<IDirect3DTexture9> texture = dx::create_texture(*device, 64, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    EXPECT_EQ(dx::get_texture_size(*texture, 0), std::make_pair(64, 32));
    EXPECT_EQ(dx::get_texture_size(*texture, 2), std::make_pair(16, 8));
    com_ptr<IDirect3DSurface9> surface = dx::get_surface_level(*texture, 1);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);

    // A render target is expected as one level with render-target usage in the default pool.
    com_ptr<IDirect3DTexture9> target = dx::create_render_target(*device, 128, 64, D3DFMT_X8R8G8B8);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->GetLevelCount(), 1u);
    ASSERT_EQ(target->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);

    com_ptr<IDirect3DSurface9> depth = dx::create_depth_stencil(*device, 128, 64, D3DFMT_D24S8);
    ASSERT_TRUE(depth);
    ASSERT_EQ(depth->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_D24S8);
    EXPECT_EQ(desc.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(desc.Width, 128u);
    // The holders release their references: the fixture checks none is left.
}

TEST_F(DxDeviceHelpers, FailuresAreThrownWithTheResultCode) {
    t::failCall(t::Op::CreateTexture, E_OUTOFMEMORY);
    // The injected result comes back unchanged in the thrown error.
    expectFromDxHelpers(thrownBy([&] { dx::create_texture(*device, 64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED); }),
                        "failed to create texture", E_OUTOFMEMORY);
    t::failCall(t::Op::CreateTexture, D3DERR_OUTOFVIDEOMEMORY);
    // create_render_target fails through the injected CreateTexture failure, with the same message
    // as create_texture.
    expectFromDxHelpers(thrownBy([&] { dx::create_render_target(*device, 64, 64, D3DFMT_A8R8G8B8); }),
                        "failed to create texture", D3DERR_OUTOFVIDEOMEMORY);
    t::failCall(t::Op::CreateDepthStencilSurface, D3DERR_OUTOFVIDEOMEMORY);
    expectFromDxHelpers(thrownBy([&] { dx::create_depth_stencil(*device, 64, 64, D3DFMT_D16); }),
                        "failed to create depth/stencil", D3DERR_OUTOFVIDEOMEMORY);

    // Two levels, 8x8 and 4x4, so asking for level 2 or 5 gets D3DERR_INVALIDCALL from the
    // texture.
    com_ptr<IDirect3DTexture9> texture = dx::create_texture(*device, 8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    expectFromDxHelpers(thrownBy([&] { dx::get_surface_level(*texture, 2); }), "Failed to get surface level",
                        D3DERR_INVALIDCALL);
    expectFromDxHelpers(thrownBy([&] { dx::get_texture_size(*texture, 5); }),
                        "failed to retrieve tex-level description", D3DERR_INVALIDCALL);
}

TEST_F(DxDeviceHelpers, CopyOfALevelGoesRowByRowWithEachPitch) {
    // Rows of 2 bytes sit in 4-byte pitches: a flat copy would take the
    // padding for the second row.
    com_ptr<IDirect3DTexture9> source = dx::create_texture(*device, 8, 8, 3, 0, D3DFMT_L8, D3DPOOL_MANAGED);
    // Levels are 8x8, 4x4 and 2x2 one-byte texels; each is filled with its own row pattern.
    fillLevel(*source, 0, 8, 8);
    fillLevel(*source, 1, 4, 4);
    fillLevel(*source, 2, 2, 2);
    D3DSURFACE_DESC desc;

    // The size 2x2 selects level 2; the copy is a new one-level L8 managed texture with no usage
    // flags.
    com_ptr<IDirect3DTexture9> copy = dx::copy_texture_level(*device, 2, 2, *source);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetLevelCount(), 1u);
    ASSERT_EQ(copy->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_L8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Usage, 0u);
    // Row 0 is 0x10, 0x11 and row 1 is 0x10 + 16 = 0x20, 0x21; any 0xEE would mean padding was
    // copied.
    std::vector<BYTE> const expected = {0x10, 0x11, 0x20, 0x21};
    EXPECT_EQ(rowsOf(*copy, 0, 2, 2), expected);

    // One 16-bit texel a row.
    com_ptr<IDirect3DTexture9> small = dx::create_texture(*device, 2, 8, 2, 0, D3DFMT_A8L8, D3DPOOL_MANAGED);
    fillLevel(*small, 1, 4, 2);
    copy = dx::copy_texture_level(*device, 1, 4, *small);
    ASSERT_TRUE(copy);
    EXPECT_EQ(rowsOf(*copy, 0, 4, 2), rowsOf(*small, 1, 4, 2));

    // Both source levels were unlocked again.
    D3DLOCKED_RECT locked;
    // These locks succeed only if copy_texture_level unlocked the levels it read.
    EXPECT_EQ(source->LockRect(1, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(source->UnlockRect(1), D3D_OK);
    EXPECT_EQ(small->LockRect(1, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(small->UnlockRect(1), D3D_OK);
}

TEST_F(DxDeviceHelpers, CopyOfACompressedLevelGoesByBlockRows) {
    com_ptr<IDirect3DTexture9> source = dx::create_texture(*device, 16, 16, 2, 0, D3DFMT_DXT5, D3DPOOL_MANAGED);
    // Block rows, not pixel rows: comparing 8 pixel rows would read past the two block rows the
    // level has.
    fillLevel(*source, 1, 2, 32);  // 8x8: two rows of two 16-byte blocks
    com_ptr<IDirect3DTexture9> copy = dx::copy_texture_level(*device, 8, 8, *source);
    ASSERT_TRUE(copy);
    EXPECT_EQ(rowsOf(*copy, 0, 2, 32), rowsOf(*source, 1, 2, 32));
}

TEST_F(DxDeviceHelpers, CopyIsEmptyWhenTheLevelCannotBeFoundReadOrMade) {
    // Levels are 8x8 and 4x4; the lookup needs an exact width and height, so 2x2 and 8x4 find
    // nothing.
    com_ptr<IDirect3DTexture9> source = dx::create_texture(*device, 8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    EXPECT_FALSE(dx::copy_texture_level(*device, 2, 2, *source));  // no 2x2 level
    EXPECT_FALSE(dx::copy_texture_level(*device, 8, 4, *source));

    // A level someone else holds locked: their lock stays theirs.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(source->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Locking a level the test already holds fails, and the copy is empty rather than taking over
    // or dropping that lock.
    EXPECT_FALSE(dx::copy_texture_level(*device, 8, 8, *source));
    EXPECT_EQ(source->UnlockRect(0), D3D_OK);

    // Render targets cannot be locked.
    com_ptr<IDirect3DTexture9> target = dx::create_render_target(*device, 8, 8, D3DFMT_A8R8G8B8);
    // A default-pool render target cannot be locked for reading, so no copy is made.
    EXPECT_FALSE(dx::copy_texture_level(*device, 8, 8, *target));

    // The new texture cannot be made: the source is unlocked again.
    t::failCall(t::Op::CreateTexture, E_OUTOFMEMORY);
    // The injected failure hits the new texture after level 1 (4x4) was locked; relocking it below
    // shows it was unlocked again.
    EXPECT_FALSE(dx::copy_texture_level(*device, 4, 4, *source));
    EXPECT_EQ(source->LockRect(1, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(source->UnlockRect(1), D3D_OK);
}
