// Frame capture: render targets bound for a scope, numbered image files,
// and what the files hold when the layer's image reader reads them back.
#include "movie_fixture.h"

#include "engine/BaseError.h"
#include "engine/scene/reanimator/ImageSeqWriter.h"
#include "engine/scene/reanimator/RenderTarget.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using movietest::MovieTest;
using reanimator::ImageSeqWriter;
using reanimator::RenderTarget;
namespace t = platform::testing::d3d9;

// The alias gives these tests their own suite name while they share the movie fixture's device,
// lost/reset context and bundles.
typedef MovieTest Capture;

// The current render target of slot 0, without keeping a reference.
IDirect3DSurface9 * boundTarget(IDirect3DDevice9 * device) {
    IDirect3DSurface9 * surface = nullptr;
    device->GetRenderTarget(0, &surface);
    // GetRenderTarget adds a reference. Dropping it at once keeps each call from leaking one. The
    // pointer is only compared for identity, and it stays valid while the device keeps the surface
    // bound.
    if (surface) surface->Release();
    return surface;
}

// Same as boundTarget for the depth-stencil surface. It yields nullptr when the device reports
// none, because the out pointer starts as nullptr.
IDirect3DSurface9 * boundDepth(IDirect3DDevice9 * device) {
    IDirect3DSurface9 * surface = nullptr;
    device->GetDepthStencilSurface(&surface);
    if (surface) surface->Release();
    return surface;
}

// An image file as the layer's reader sees it, and its pixel at (x, y) as
// A8R8G8B8.
struct ReadBack {
    // Filled from the file header; the tests check Width, Height and ImageFileFormat.
    D3DXIMAGE_INFO info{};
    // Stays 0 when the texture cannot be made from the file.
    D3DCOLOR pixel = 0;
};

// The image loads at its own size (D3DX_DEFAULT_NONPOW2), with one level and no filtering, into
// A8R8G8B8. Texel (x, y) is therefore the file's pixel, neither rescaled nor converted to another
// layout. x and y must lie inside the image.
ReadBack readBack(IDirect3DDevice9 * device, std::string const & path, UINT x, UINT y) {
    ReadBack out;
    EXPECT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &out.info), D3D_OK) << path;
    IDirect3DTexture9 * texture = nullptr;
    HRESULT const hr = D3DXCreateTextureFromFileExA(device, path.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2,
                                                    1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                    D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture);
    EXPECT_EQ(hr, D3D_OK) << path;
    // A failed load has already been recorded by the EXPECT above, so the result is returned with
    // pixel 0.
    if (!texture) return out;
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
    // Pitch is in bytes and rows may be padded, so it is divided by 4 to count DWORDs per row.
    // With a pitch of 256, (40, 20) reads element 20 * 64 + 40 = 1320.
    out.pixel = static_cast<DWORD const *>(locked.pBits)[y * locked.Pitch / 4 + x];
    texture->UnlockRect(0);
    texture->Release();
    return out;
}

// Shifts 0, 8 and 16 compare the blue, green and red bytes; alpha is never compared. For example,
// 0xFF3366CC against 0xFF3568C9 differs by 2, 2 and 3, which is within a tolerance of 8.
bool closeColours(D3DCOLOR a, D3DCOLOR b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        int const ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (ca - cb > tolerance || cb - ca > tolerance) return false;
    }
    return true;
}

// A name is the prefix, the counter padded to the given width, then the format's extension. A
// width of 0 still prints one digit, and JPG maps to "jpeg".
TEST(ImageSeqWriter, NamesFramesWithPaddedNumbersAndTheFormatsExtension) {
    ImageSeqWriter png("shots/frame", 4, D3DXIFF_PNG);
    EXPECT_EQ(png.generateName(), "shots/frame0000.png");
    EXPECT_EQ(ImageSeqWriter("f", 2, D3DXIFF_JPG).generateName(), "f00.jpeg");
    EXPECT_EQ(ImageSeqWriter("f", 0, D3DXIFF_BMP).generateName(), "f0.bmp");
    // Indexed by the enum value, which runs from D3DXIFF_BMP = 0 to D3DXIFF_PFM = 8.
    char const * const extensions[] = {"bmp", "jpeg", "tga", "png", "dds", "ppm", "dib", "hdr", "pfm"};
    for (DWORD format = D3DXIFF_BMP; format <= D3DXIFF_PFM; ++format)
        EXPECT_STREQ(ImageSeqWriter::extension(static_cast<D3DXIMAGE_FILEFORMAT>(format)), extensions[format]);
}

TEST_F(Capture, ApplyBindsTheTargetForItsScope) {
    RenderTarget target(*context, 64, 32, D3DFMT_A8R8G8B8, D3DFMT_D24S8);
    ASSERT_NE(target.getTexture(), nullptr);
    IDirect3DSurface9 * const backBuffer = boundTarget(device);
    IDirect3DSurface9 * const depth = boundDepth(device);
    // Held in a com_ptr so the surface outlives both scopes and can be compared after each.
    com_ptr<IDirect3DSurface9> const level0 = target.getBackBufferSurface(0);
    {
        // With the save flag set, the destructor puts back the render target and depth-stencil
        // that were bound before the scope.
        RenderTarget::Apply scope(target, true, 0, 0);
        EXPECT_EQ(boundTarget(device), level0.get());
        EXPECT_EQ(boundDepth(device), target.getDepthStencil());
    }
    EXPECT_EQ(boundTarget(device), backBuffer);
    EXPECT_EQ(boundDepth(device), depth);

    // Without the save flag the target stays bound.
    { RenderTarget::Apply scope(target, false, 0, 0); }
    EXPECT_EQ(boundTarget(device), level0.get());
    EXPECT_EQ(boundDepth(device), target.getDepthStencil());
    // Rebinding the originals by hand returns the device to its starting state for the rest of the
    // test and the fixture's teardown.
    device->SetRenderTarget(0, backBuffer);
    device->SetDepthStencilSurface(depth);

    // Asking for level 1 throws EDXError rather than returning a surface.
    EXPECT_THROW(target.getBackBufferSurface(1), EDXError);
}

TEST_F(Capture, CapturedFramesAreRealImageFiles) {
    RenderTarget target(*context, 64, 32, D3DFMT_A8R8G8B8, D3DFMT_D24S8);
    D3DCOLOR const colour = 0xFF3366CC;
    {
        RenderTarget::Apply scope(target, true, 0, 0);
        // The clear happens inside the scope so it fills the target, not the back buffer.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
    }
    struct Case {
        D3DXIMAGE_FILEFORMAT format;
        char const * prefix;
        char const * name;
        int tolerance;  // JPG is lossy
    } const cases[] = {
        {D3DXIFF_PNG, "cap/png", "cap/png0000.png", 0}, {D3DXIFF_BMP, "cap/bmp", "cap/bmp0000.bmp", 0},
        {D3DXIFF_TGA, "cap/tga", "cap/tga0000.tga", 0}, {D3DXIFF_DDS, "cap/dds", "cap/dds0000.dds", 0},
        {D3DXIFF_JPG, "cap/jpg", "cap/jpg0000.jpeg", 8},
    };
    // A missing directory makes save return false (see AFailedSaveStillAdvancesTheNumber), so the
    // folder is made first.
    std::filesystem::create_directories("cap");
    for (Case const & c : cases) {
        ImageSeqWriter writer(c.prefix, 4, c.format);
        // Each writer starts at frame 0, which is why every name ends in 0000. A successful save
        // moves the counter to 1.
        EXPECT_TRUE(writer.save(*target.getBackBufferSurface(0))) << c.name;
        EXPECT_EQ(writer.getFrame(), 1u);
        ASSERT_TRUE(std::filesystem::exists(c.name)) << c.name;
        // (40, 20) lies inside the 64 x 32 target.
        ReadBack const back = readBack(device, c.name, 40, 20);
        EXPECT_EQ(back.info.Width, 64u) << c.name;
        EXPECT_EQ(back.info.Height, 32u) << c.name;
        // The reader must see the requested format, so the ".jpeg" file has to really be JPEG and
        // not PNG under another name.
        EXPECT_EQ(back.info.ImageFileFormat, c.format) << c.name;
        EXPECT_TRUE(closeColours(back.pixel, colour, c.tolerance)) << c.name << std::hex << " " << back.pixel;
    }
}

TEST_F(Capture, TheBackBufferCanBeSavedAsItIs) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    D3DRECT const corner = {0, 0, 10, 10};
    // A 10 x 10 block at the top-left corner gets a second colour, so the saved file can show that
    // it kept the layout and not just one colour.
    ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFA0B0C0, 1.0f, 0), D3D_OK);
    IDirect3DSurface9 * backBuffer = nullptr;
    // GetBackBuffer adds a reference, which is released once both saves are done.
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    ImageSeqWriter writer("screen", 3, D3DXIFF_PNG);
    EXPECT_TRUE(writer.save(*backBuffer));
    // The second save of the same surface writes screen001.png with the same content.
    EXPECT_TRUE(writer.save(*backBuffer));
    backBuffer->Release();
    for (char const * name : {"screen000.png", "screen001.png"}) {
        // (5, 5) falls inside the corner block; (100, 100) falls outside it.
        EXPECT_EQ(readBack(device, name, 5, 5).pixel, 0xFFA0B0C0u) << name;
        ReadBack const rest = readBack(device, name, 100, 100);
        EXPECT_EQ(rest.pixel, 0xFF102030u) << name;
        EXPECT_EQ(rest.info.Width, 320u);
        EXPECT_EQ(rest.info.Height, 240u);
    }
}

// The directory does not exist, so save fails. The name then ends in 01, which shows the counter
// moved from 0 to 1 anyway.
TEST_F(Capture, AFailedSaveStillAdvancesTheNumber) {
    RenderTarget target(*context, 8, 8, D3DFMT_A8R8G8B8, D3DFMT_D24S8);
    ImageSeqWriter writer("nowhere/deeper/shot", 2, D3DXIFF_PNG);
    EXPECT_FALSE(writer.save(*target.getBackBufferSurface(0)));
    EXPECT_EQ(writer.generateName(), "nowhere/deeper/shot01.png");
}

TEST_F(Capture, TargetsFollowTheDevice) {
    {
        RenderTarget target(*context, 16, 16, D3DFMT_A8R8G8B8, D3DFMT_D24S8);
        // After the loss, the texture and depth-stencil are released and none of the target's
        // objects blocks a device Reset, so asking for a surface throws.
        context->doLostDevice();
        EXPECT_EQ(target.getTexture(), nullptr);
        EXPECT_EQ(target.getDepthStencil(), nullptr);
        EXPECT_EQ(t::resetBlockingObjectCount(device), 0u);
        EXPECT_THROW(target.getBackBufferSurface(0), EDXError);
        context->doResetDevice();
        EXPECT_NE(target.getTexture(), nullptr);
    }
    // Leaving the scope destroys the target that was remade at reset, leaving nothing that would
    // block the next Reset.
    EXPECT_EQ(t::resetBlockingObjectCount(device), 0u);

    struct Case {
        t::Op call;
        char const * message;
    } const cases[] = {{t::Op::CreateTexture, "Failed to create render target texture"},
                       {t::Op::CreateDepthStencilSurface, "Failed to create render target depth-stencil"}};
    for (Case const & c : cases) {
        // Makes the named device call fail with D3DERR_OUTOFVIDEOMEMORY. The constructor must then
        // throw EDXError carrying both the message and that HRESULT.
        t::failCall(c.call, D3DERR_OUTOFVIDEOMEMORY);
        try {
            RenderTarget target(*context, 16, 16, D3DFMT_A8R8G8B8, D3DFMT_D24S8);
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << c.message;
        } catch (EDXError const & e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.getDXResult(), D3DERR_OUTOFVIDEOMEMORY);
        }
        // Clearing the injected failure keeps it out of the next case and later tests.
        t::clearFailures();
        // A zero count also holds when the depth-stencil call fails, so a texture made just before
        // it is not left behind.
        EXPECT_EQ(t::resetBlockingObjectCount(device), 0u) << c.message;
    }
}

}  // namespace
