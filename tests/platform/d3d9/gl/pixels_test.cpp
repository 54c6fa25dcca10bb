// The OpenGL backend's pixels: each checked against values the test computes
// (or the layer's own image decoder gives), never against an image it drew.
#include "GlDeviceFixture.h"

#include <d3dx9.h>

#include "d3dx9/image/image.h"

#include <algorithm>
#include <cmath>

namespace gltest {
namespace {

namespace image = platform::d3dx9::image;

// Deterministic bytes for texture contents.
std::vector<BYTE> noise(size_t size, uint32_t seed) {
    // Steps a 32-bit linear congruential generator once per byte and keeps the top eight bits of
    // the state, since the low bits of such a generator repeat on short cycles. The same size and
    // seed always give the same bytes, so a failing pixel can be reproduced. Size 0 gives an empty
    // vector.
    std::vector<BYTE> bytes(size);
    for (BYTE & b : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator depends on.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<BYTE>(seed >> 24);
    }
    return bytes;
}

// Writes rows of a level (blocks for DXT) into a texture level.
void fillLevel(IDirect3DTexture9 * texture, UINT level, std::vector<BYTE> const & bytes, UINT pitch, UINT rows) {
    // Copies `pitch` bytes from each of `rows` packed source rows to the start of the matching
    // locked row. The lock's Pitch can be wider than a packed row, so the rows are copied one at a
    // time. For a DXT level, a row is a row of 4x4 blocks and pitch is that row's byte count.
    // bytes must hold at least pitch * rows bytes.
    D3DLOCKED_RECT locked;
    // These helpers return void because gtest's fatal assertions may only appear in such
    // functions. A failed lock returns from the helper, not from the calling test.
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < rows; ++y)
        std::memcpy(static_cast<BYTE *>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                    bytes.data() + static_cast<size_t>(y) * pitch, pitch);
    ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
}

// Writes one 32-bit value to every texel of a level, using the level's own width and height, so it
// fits only formats of four bytes a texel, such as A8R8G8B8.
void fillSolid(IDirect3DTexture9 * texture, UINT level, DWORD color) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
        std::fill_n(reinterpret_cast<DWORD *>(static_cast<BYTE *>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch),
                    desc.Width, color);
    ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
}

// The quad is the texture's exact size, so each pixel should show one texel unfiltered. On the
// little-endian platform, an A8R8G8B8 texel's four memory bytes read as one DWORD give its ARGB
// value, so bytes i*4 to i*4+3 are the expected colour of pixel i in row-major order.
TEST_F(GlDeviceTest, TexelAlignedQuadReproducesItsTextureExactly) {
    IDirect3DTexture9 * texture = nullptr;
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    std::vector<BYTE> bytes = noise(kSize * kSize * 4, 7);
    fillLevel(texture, 0, bytes, kSize * 4, kSize);
    clear(0xFF000000);
    device->SetTexture(0, texture);
    quad(0, 0, kSize, kSize, 0xFFFFFFFF);
    std::vector<DWORD> drawn = pixels();
    // Matches are counted instead of asserted pixel by pixel, so a broken backend adds one
    // failure, not one per pixel.
    size_t exact = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        DWORD expected;
        std::memcpy(&expected, &bytes[i * 4], 4);
        if (drawn[i] == expected) ++exact;
    }
    EXPECT_EQ(exact, drawn.size());
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Field order follows the fixed FVF layout of D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1: position,
// colour, then one 2D coordinate, 24 bytes in all.
struct TexturedVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};

TEST_F(GlDeviceTest, ATexelAlignedQuadThroughTheTransformsLandsOnItsPixels) {
    constexpr UINT kEdge = 32, kLeft = 16, kTop = 8;
    IDirect3DTexture9 * texture = nullptr;
    ASSERT_EQ(device->CreateTexture(kEdge, kEdge, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    std::vector<BYTE> bytes = noise(kEdge * kEdge * 4, 11);
    fillLevel(texture, 0, bytes, kEdge * 4, kEdge);
    clear(0xFF000000);
    device->SetTexture(0, texture);
    // With lighting off, the white vertex colour reaches stage 0, and the default modulate leaves
    // the texel unchanged.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // A unit square scaled to the texture's size and moved so that its edges
    // fall half a pixel before the pixels it covers; the projection maps one
    // unit to one pixel, y down.
    TexturedVertex const v[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0},
                                 {1, 0, 0, 0xFFFFFFFF, 1, 0},
                                 {0, 1, 0, 0xFFFFFFFF, 0, 1},
                                 {1, 1, 0, 0xFFFFFFFF, 1, 1}};
    D3DXMATRIX scale, move, world, view, projection;
    D3DXMatrixScaling(&scale, kEdge, kEdge, 1);
    D3DXMatrixTranslation(&move, kLeft - 0.5f, kTop - 0.5f, 0.25f);
    // D3DX matrices multiply row vectors, so scale * move scales first and then translates. Traced
    // for the far corner: (1, 1) becomes (32, 32), then (47.5, 39.5, 0.25). With pixel centres on
    // integer coordinates, edges at 15.5 and 47.5 cover columns 16 to 47, and edges at 7.5 and
    // 39.5 cover rows 8 to 39. Pixel 16's centre is 0.5/32 into u, the centre of texel 0.
    world = scale * move;
    // The view raises eye z from 0.25 to 0.75, between the projection's near plane 0 and far plane
    // 2, so the square is not clipped.
    D3DXMatrixTranslation(&view, 0, 0, 0.5f);
    // Left 0, right kSize, bottom kSize and top 0 put y = 0 at the top. Depth maps 0..2 onto 0..1,
    // so the square lies at depth 0.375.
    D3DXMatrixOrthoOffCenterLH(&projection, 0, kSize, kSize, 0, 0, 2);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexturedVertex)), D3D_OK);
    std::vector<DWORD> drawn = pixels();
    size_t wrong = 0;
    // Every pixel of the target is checked: inside the square, against the texel at (x - kLeft, y
    // - kTop), and outside it, against the cleared black. A square off by one pixel therefore
    // fails at its border too.
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            DWORD expected = 0xFF000000;
            if (x >= kLeft && x < kLeft + kEdge && y >= kTop && y < kTop + kEdge)
                std::memcpy(&expected, &bytes[((y - kTop) * kEdge + (x - kLeft)) * 4], 4);
            // The post-increment makes only the first mismatch add a message; later ones are only
            // counted.
            if (drawn[y * kSize + x] != expected && wrong++ == 0)
                ADD_FAILURE() << "first wrong pixel " << x << "," << y << std::hex << ": " << drawn[y * kSize + x]
                              << ", computed " << expected;
        }
    EXPECT_EQ(wrong, 0u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

struct FormatCase {
    D3DFORMAT format;
    int tolerance;   // decoders may round interpolated colours differently
};

class TextureFormats : public GlDeviceTest, public ::testing::WithParamInterface<FormatCase> {};

// One noisy DDS file goes two ways: through the layer's image reader, which gives the expected
// colours, and through D3DX, which creates the texture. Only their agreement is tested, so the
// reader is the reference for each format's decoding.
TEST_P(TextureFormats, DecodeToTheColoursOfTheLayersImageReader) {
    FormatCase c = GetParam();
    constexpr UINT kEdge = 16;
    // A DDS file of the format, loaded as a game loads it; the reader's own
    // decoding of the same file is what the pixels must show.
    image::Image picture;
    picture.format = c.format;
    picture.width = picture.height = kEdge;
    image::Level level;
    level.width = level.height = kEdge;
    level.pitch = image::rowPitch(c.format, kEdge);
    // The byte count comes from the format's own row pitch and row count, so the noise fills
    // exactly what the format stores for a 16x16 level. Using the format's value as the seed gives
    // each format different bytes.
    level.bytes = noise(static_cast<size_t>(level.pitch) * image::rowCount(c.format, kEdge), static_cast<uint32_t>(c.format));
    picture.levels.push_back(level);
    std::vector<uint8_t> file = image::writeImage(picture, image::FileFormat::DDS);
    image::Image read = image::readImage(file.data(), file.size());
    std::vector<uint32_t> expected = image::toArgb(read.format, read.levels[0]);
    // A decoded 16x16 level must give 256 colours, or the comparison below would index past them.
    ASSERT_EQ(expected.size(), kEdge * kEdge);

    IDirect3DTexture9 * texture = nullptr;
    // Width, height and format of 0, 0 and D3DFMT_UNKNOWN take the file's own values. One level is
    // created and both filters are none, so D3DX neither resizes nor filters. The format check
    // below confirms the data was not converted either.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 0, 0, 1, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                                  0, nullptr, nullptr, &texture),
              D3D_OK);
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, c.format);
    // An unusual clear colour, so a pixel the quad fails to cover is unlikely to match a decoded
    // colour.
    clear(0x12345678);
    device->SetTexture(0, texture);
    quad(0, 0, kEdge, kEdge, 0xFFFFFFFF);
    std::vector<DWORD> drawn = pixels();
    int wrong = 0;
    for (UINT y = 0; y < kEdge; ++y)
        for (UINT x = 0; x < kEdge; ++x) {
            // The target is kSize wide, so drawn rows step by kSize, while the decoded level steps
            // by kEdge.
            DWORD want = expected[y * kEdge + x], got = drawn[y * kSize + x];
            // At most three mismatches are described, but wrong counts all of them.
            if (!near(got, want, c.tolerance) && ++wrong <= 3)
                ADD_FAILURE() << "texel " << x << "," << y << ": drawn " << std::hex << got << ", decoded " << want;
        }
    EXPECT_EQ(wrong, 0);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Formats with fewer than eight bits in a channel get tolerance 1, and DXT formats, whose colours
// are interpolated, get 3. The name generator prints each format's numeric value, so the DXT
// instances are named by their four-character codes read as integers.
INSTANTIATE_TEST_SUITE_P(Formats, TextureFormats,
                         ::testing::Values(FormatCase{D3DFMT_A8R8G8B8, 0}, FormatCase{D3DFMT_X8R8G8B8, 0},
                                           FormatCase{D3DFMT_R5G6B5, 1}, FormatCase{D3DFMT_X1R5G5B5, 1},
                                           FormatCase{D3DFMT_A1R5G5B5, 1}, FormatCase{D3DFMT_A4R4G4B4, 1},
                                           FormatCase{D3DFMT_L8, 0}, FormatCase{D3DFMT_A8, 0},
                                           FormatCase{D3DFMT_A8L8, 0}, FormatCase{D3DFMT_DXT1, 3},
                                           FormatCase{D3DFMT_DXT3, 3}, FormatCase{D3DFMT_DXT5, 3}),
                         [](auto const & info) { return std::to_string(info.param.format); });

// Fills a locked rectangle of an A8R8G8B8 or DXT1 texture with one colour
// (DXT1: blocks whose colour 0 is that colour in R5G6B5, every index 0).
void paint(IDirect3DTexture9 * texture, RECT const * rect, D3DFORMAT format, WORD rgb565) {
    // With no rect, the whole level is painted. LockRect gets the same rect, so pBits points at
    // the rectangle's top-left corner and each row below is Pitch bytes further on.
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    RECT area = rect ? *rect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, rect, 0), D3D_OK);
    auto * bits = static_cast<BYTE *>(locked.pBits);
    if (format == D3DFMT_DXT1) {
        // Bytes 0 and 1 hold colour 0 little-endian, while colour 1 and all 32 index bits are
        // zero. Each of the block's 16 texels therefore selects colour 0.
        BYTE block[8] = {static_cast<BYTE>(rgb565), static_cast<BYTE>(rgb565 >> 8), 0, 0, 0, 0, 0, 0};
        // Widths and heights divide by 4 into blocks, so for DXT1 the rect must lie on block
        // edges. The whole 8x8 texture is 2x2 blocks, and {4, 4, 8, 8} below is exactly one block.
        for (LONG y = 0; y < (area.bottom - area.top) / 4; ++y)
            for (LONG x = 0; x < (area.right - area.left) / 4; ++x) std::memcpy(bits + y * locked.Pitch + x * 8, block, 8);
    } else {
        // Each channel is stretched from 5 or 6 bits to 8: 0x001F gives 31 * 255 / 31 = 255 blue,
        // or 0xFF0000FF, and 0xF800 gives 0xFFFF0000. These are the colours the test below expects
        // from either format.
        DWORD argb = 0xFF000000u | ((rgb565 >> 11) * 255 / 31) << 16 | (((rgb565 >> 5) & 63) * 255 / 63) << 8 |
                     (rgb565 & 31) * 255 / 31;
        for (LONG y = 0; y < area.bottom - area.top; ++y)
            std::fill_n(reinterpret_cast<DWORD *>(bits + y * locked.Pitch), area.right - area.left, argb);
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
}

class PartialUpdates : public GlDeviceTest, public ::testing::WithParamInterface<D3DFORMAT> {};

// An 8x8 quad on an 8x8 texture shows one texel a pixel. The texture is used by a draw before the
// partial lock. The test then checks that the lock changes only its own quadrant, (6, 6), and
// leaves the top-right (5, 2) and bottom-left (1, 6) quadrants blue.
TEST_P(PartialUpdates, ALockAfterDrawingChangesOnlyWhatItWrote) {
    D3DFORMAT format = GetParam();
    IDirect3DTexture9 * texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    paint(texture, nullptr, format, 0x001F);   // blue
    device->SetTexture(0, texture);
    clear(0xFF000000);
    quad(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(pixel(6, 6), 0xFF0000FFu);
    RECT corner{4, 4, 8, 8};
    paint(texture, &corner, format, 0xF800);   // red
    // There is no clear between the draws; the second quad covers the same pixels, so every
    // checked pixel comes from it.
    quad(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(pixel(6, 6), 0xFFFF0000u);
    EXPECT_EQ(pixel(5, 2), 0xFF0000FFu);
    EXPECT_EQ(pixel(1, 6), 0xFF0000FFu);
    device->SetTexture(0, nullptr);
    texture->Release();
}

INSTANTIATE_TEST_SUITE_P(Formats, PartialUpdates, ::testing::Values(D3DFMT_A8R8G8B8, D3DFMT_DXT1));

TEST_F(GlDeviceTest, ARenderTargetTextureIsSampledWithWhatWasDrawnIntoIt) {
    // D3D9 requires D3DUSAGE_RENDERTARGET textures to be in the default pool.
    IDirect3DTexture9 * rendered = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rendered, nullptr),
              D3D_OK);
    IDirect3DSurface9 * level = nullptr;
    // GetSurfaceLevel adds a reference, which is released at the end, before the texture's own.
    ASSERT_EQ(rendered->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    // This clear acts on the texture's level, now the render target. It fills the level green
    // before the red quad covers the left eight columns.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    quad(0, 0, 8, 16, 0xFFFF0000);   // left half red, right half green
    // Puts the fixture's target back as render target, so the texture is no longer being drawn
    // into when the next quad samples it.
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    clear(0xFF000000);
    device->SetTexture(0, rendered);
    quad(0, 0, 16, 16, 0xFFFFFFFF);
    // (3, 8) lies in the red left half and (12, 8) in the green right half, at one texel a pixel.
    EXPECT_EQ(pixel(3, 8), 0xFFFF0000u);
    EXPECT_EQ(pixel(12, 8), 0xFF00FF00u);
    device->SetTexture(0, nullptr);
    level->Release();
    rendered->Release();
}

TEST_F(GlDeviceTest, CubeTexturesSampleTheFaceTheirCoordinatesPointAt) {
    IDirect3DCubeTexture9 * cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    // Listed in D3DCUBEMAP_FACES order, +X, -X, +Y, -Y, +Z, -Z, matching `directions` below, so
    // face i holds colour i.
    DWORD const faceColors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked;
        // The face enum runs from 0 to 5, so the loop index converts straight to a face.
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < 4; ++y)
            std::fill_n(reinterpret_cast<DWORD *>(static_cast<BYTE *>(locked.pBits) + y * locked.Pitch), 4, faceColors[face]);
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }
    // A pre-transformed position with rhw, then a three-component coordinate for cube lookup.
    struct CubeVertex {
        float x, y, z, rhw;
        float s, t, r;
    };
    device->SetTexture(0, cube);
    // Without D3DFVF_TEXCOORDSIZE3(0), set 0 would default to two floats and r would not be read.
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
    clear(0xFF000000);
    float const directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (UINT face = 0; face < 6; ++face) {
        // Each face gets an 8x8 block starting at x = face * 8. The -0.5 offsets put the edges
        // between pixel centres, so columns face*8 to face*8+7 and rows 0 to 7 are covered
        // exactly.
        float x0 = face * 8.0f - 0.5f, x1 = x0 + 8;
        float const * d = directions[face];
        // All four vertices carry the same axis direction, so every pixel of the block looks up
        // the centre of one face and gets its solid colour.
        CubeVertex v[4] = {{x0, -0.5f, 0.5f, 1, d[0], d[1], d[2]},
                           {x1, -0.5f, 0.5f, 1, d[0], d[1], d[2]},
                           {x0, 7.5f, 0.5f, 1, d[0], d[1], d[2]},
                           {x1, 7.5f, 0.5f, 1, d[0], d[1], d[2]}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CubeVertex)), D3D_OK);
    }
    for (UINT face = 0; face < 6; ++face) EXPECT_EQ(pixel(face * 8 + 4, 4), faceColors[face]) << "face " << face;
    device->SetTexture(0, nullptr);
    cube->Release();
}

struct StageCase {
    char const * name;
    DWORD colorOp, colorArg1, colorArg2;
    // Computed from texture 0x80402010 (ARGB), diffuse 0xFF808080 and factor 0x40204060.
    D3DCOLOR expected;
};

class TextureStages : public GlDeviceTest, public ::testing::WithParamInterface<StageCase> {};

// Alpha is always the diffuse alpha, 0xFF, so every expected colour has alpha 0xFF and only the
// colour operation differs between cases.
TEST_P(TextureStages, CombineTheirArgumentsAsTheOperationSays) {
    StageCase c = GetParam();
    IDirect3DTexture9 * texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    fillSolid(texture, 0, 0x80402010);
    device->SetTexture(0, texture);
    // Read only by the cases whose arguments include D3DTA_TFACTOR.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x40204060);
    device->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, c.colorArg1);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, c.colorArg2);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    clear(0xFF000000);
    quad(0, 0, 8, 8, 0xFF808080);
    // The tolerance of 1 absorbs rounding in products such as 0x40 * 0x80 / 255 = 32.1. Worked for
    // BlendTextureAlpha, with texture alpha 0x80 = 0.502: red 0x40 * 0.502 + 0x20 * 0.498 = 48 =
    // 0x30, and blue 0x10 * 0.502 + 0x60 * 0.498 = 55.8, or 0x38. Subtract clamps 0x20 - 0x40 to
    // 0.
    EXPECT_TRUE(near(pixel(4, 4), c.expected, 1)) << std::hex << pixel(4, 4) << " " << c.expected;
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Channels of texture (0x40, 0x20, 0x10), diffuse 0x80 = 0.502, factor (0x20, 0x40, 0x60).
INSTANTIATE_TEST_SUITE_P(
    Operations, TextureStages,
    ::testing::Values(StageCase{"Modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF201008},
                      StageCase{"Modulate2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF402010},
                      StageCase{"Add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_TFACTOR, 0xFF606070},
                      StageCase{"Subtract", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_TFACTOR, 0xFF200000},
                      StageCase{"SelectFactor", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, 0xFF204060},
                      StageCase{"Complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE,
                                0xFFBFDFEF},
                      StageCase{"AlphaReplicate", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE,
                                D3DTA_DIFFUSE, 0xFF808080},
                      StageCase{"BlendTextureAlpha", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR,
                                0xFF303038}),
    [](auto const & info) { return std::string(info.param.name); });

TEST_F(GlDeviceTest, MipLevelsAreChosenByScreenSizeAndMaxMipLevel) {
    IDirect3DTexture9 * texture = nullptr;
    // A partial chain: 3 of the 6 levels of 32x32.
    ASSERT_EQ(device->CreateTexture(32, 32, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Levels 0, 1 and 2 are 32x32, 16x16 and 8x8, each filled with its own colour.
    DWORD const colors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (UINT i = 0; i < 3; ++i) fillSolid(texture, i, colors[i]);
    device->SetTexture(0, texture);
    // D3D9's mip filter defaults to none, which uses level 0 only. Point mip filtering picks the
    // single nearest level, so each quad shows one solid colour.
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    clear(0xFF000000);
    quad(0, 0, 32, 32, 0xFFFFFFFF);    // one texel a pixel: level 0
    quad(32, 0, 48, 16, 0xFFFFFFFF);   // two: level 1
    quad(48, 0, 56, 8, 0xFFFFFFFF);    // four: level 2
    // Each checked pixel lies inside one quad: (10, 10) in the 32-pixel one, (40, 8) in x 32 to
    // 48, and (52, 4) in x 48 to 56.
    EXPECT_EQ(pixel(10, 10), colors[0]);
    EXPECT_EQ(pixel(40, 8), colors[1]);
    EXPECT_EQ(pixel(52, 4), colors[2]);
    // MAXMIPLEVEL names the most detailed level that may be used. At 2, the next quad, again one
    // texel a pixel, must show level 2 instead of level 0.
    device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 2);
    quad(0, 32, 32, 64, 0xFFFFFFFF);
    EXPECT_EQ(pixel(10, 40), colors[2]);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// A texture transform with a count outside 0-4 is no transform at all: the
// texture is sampled where the coordinates say. The matrix would move every
// coordinate onto the green texel.
TEST_F(GlDeviceTest, ATextureTransformCountPastFourTransformsNothing) {
    IDirect3DTexture9 * texture = nullptr;
    // A 2x1 texture: u below 0.5 samples the red texel, and u above 0.5 the green one.
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    static_cast<DWORD *>(locked.pBits)[0] = 0xFFFF0000;
    static_cast<DWORD *>(locked.pBits)[1] = 0xFF00FF00;
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    // Point filters keep the left and right pixels from blending the two texels.
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // _11 stays zero, so u contributes nothing. A 2D coordinate enters the matrix with a third
    // component of 1, so u' is exactly _31.
    D3DMATRIX toGreen{};
    toGreen._22 = toGreen._33 = toGreen._44 = 1.0f;
    toGreen._31 = 0.75f;   // u' = 0.75 whatever u was
    device->SetTransform(D3DTS_TEXTURE0, &toGreen);
    // Identity transforms: the quad covers the target, u from 0 on the left to 1 on the right.
    TexturedVertex const v[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},
                                 {1, 1, 0.5f, 0xFFFFFFFF, 1, 0},
                                 {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1},
                                 {1, -1, 0.5f, 0xFFFFFFFF, 1, 1}};
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
    struct Case {
        DWORD flags;
        DWORD left;   // the colour at the left edge
    };
    // COUNT2 applies the matrix, turning the left edge green. The other three values carry counts
    // past four: 0xFF with or without D3DTTFF_PROJECTED, 0xFFFFFFFF, and 5. Each of those must
    // leave u untransformed, so the left edge shows red.
    for (Case c : {Case{D3DTTFF_COUNT2, 0xFF00FF00}, Case{D3DTTFF_PROJECTED | 0xFF, 0xFFFF0000},
                   Case{0xFFFFFFFF, 0xFFFF0000}, Case{5, 0xFFFF0000}}) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags), D3D_OK);
        clear(0xFF000000);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexturedVertex)), D3D_OK);
        // u is below 0.5 at (8, 32) and above it at (56, 32). The right stays green either way, so
        // only the left pixel shows whether the matrix applied.
        EXPECT_EQ(pixel(8, 32), c.left);
        EXPECT_EQ(pixel(56, 32), 0xFF00FF00u);
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

struct LitVertex {
    // Field order matches D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE: 28 bytes a vertex.
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR color;
};

TEST_F(GlDeviceTest, AmbientLightingAndLinearFogAtKnownPoints) {
    clear(0xFF000000);
    // Identity transforms: eye depth is the vertex z.
    LitVertex v[4] = {{-1, 1, 0.25f, 0, 0, -1, 0xFF808080},
                      {1, 1, 0.25f, 0, 0, -1, 0xFF808080},
                      {-1, -1, 0.25f, 0, 0, -1, 0xFF808080},
                      {1, -1, 0.25f, 0, 0, -1, 0xFF808080}};
    // The expected colour below is emissive plus material ambient times the global ambient,
    // clamped to 1, with alpha from the diffuse material's 0.5. Worked: red 0.502 + 0.1 = 0.602,
    // times 255 = 153.5, rounded to 154. Green 0.251 + 0.2 = 0.451 gives 115, and blue 0.1255
    // gives 32.
    D3DMATERIAL9 material{};
    material.Ambient = {1.0f, 0.5f, 0.25f, 1.0f};
    material.Emissive = {0.1f, 0.2f, 0.0f, 0.0f};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 0.5f};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(0x80, 0x80, 0x80));
    // These three sources take every lighting colour from the material, not from the vertex colour
    // 0xFF808080.
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), D3D_OK);
    double ambient = 0x80 / 255.0;
    // The clamp at 1 mirrors the saturation of lit colours before they are scaled to bytes.
    auto lit = [&](double ma, double me) { return static_cast<int>(std::lround(std::min(1.0, ambient * ma + me) * 255)); };
    DWORD want = D3DCOLOR_ARGB(0x80, lit(1.0, 0.1), lit(0.5, 0.2), lit(0.25, 0.0));
    EXPECT_TRUE(near(pixel(32, 32), want, 1)) << std::hex << pixel(32, 32) << " " << want;

    // Linear vertex fog from 0 to 1: three quarters of the colour stays.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Lighting is now off, so the vertex colour 0xFF808080 reaches fog unchanged, giving alpha
    // 0xFF in foggy.
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(0, 0, 255));
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    float start = 0.0f, end = 1.0f;
    // Render states are DWORDs, so the float start and end are passed as their bit patterns.
    device->SetRenderState(D3DRS_FOGSTART, *reinterpret_cast<DWORD *>(&start));
    device->SetRenderState(D3DRS_FOGEND, *reinterpret_cast<DWORD *>(&end));
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), D3D_OK);
    // At eye depth 0.25, linear fog from 0 to 1 keeps (1 - 0.25) / 1 = 0.75 of the colour. Red and
    // green become 0.75 * 128 = 96 (0x60), and blue 96 + 0.25 * 255 = 159.75, rounded to 0xA0.
    auto fogged = [](double c, double fog) { return static_cast<int>(std::lround((0.75 * c + 0.25 * fog) * 255)); };
    DWORD foggy = D3DCOLOR_ARGB(0xFF, fogged(0x80 / 255.0, 0), fogged(0x80 / 255.0, 0), fogged(0x80 / 255.0, 1));
    EXPECT_TRUE(near(pixel(32, 32), foggy, 1)) << std::hex << pixel(32, 32) << " " << foggy;
}

struct FogCase {
    char const * name;
    D3DRENDERSTATETYPE modeState;   // vertex or table fog
    D3DFOGMODE mode;
    double kept;   // the share of the colour that stays at eye depth 0.5
};

class FogModes : public GlDeviceTest, public ::testing::WithParamInterface<FogCase> {};

// The quad sits at eye depth 0.5, with start 0.25, end 1.25 and density 2. Linear fog keeps 0.75,
// giving red 191 and blue 64. EXP and EXP2 both keep e^-1 = 0.368, because density times depth is
// exactly 1, giving red 94 and blue 161.
TEST_P(FogModes, BlendTowardsTheFogColourByDepth) {
    FogCase c = GetParam();
    clear(0xFF000000);
    LitVertex v[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xFFFF0000},
                      {1, 1, 0.5f, 0, 0, -1, 0xFFFF0000},
                      {-1, -1, 0.5f, 0, 0, -1, 0xFFFF0000},
                      {1, -1, 0.5f, 0, 0, -1, 0xFFFF0000}};
    // memcpy reads the float's bits as a DWORD for the fog render states.
    auto bits = [](float f) {
        DWORD d;
        std::memcpy(&d, &f, 4);
        return d;
    };
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(0, 0, 255));
    // All four vertices share one depth, so the fog factor is the same everywhere, whether
    // computed per vertex or per pixel, and a single expected colour fits.
    device->SetRenderState(c.modeState, c.mode);
    device->SetRenderState(D3DRS_FOGSTART, bits(0.25f));
    device->SetRenderState(D3DRS_FOGEND, bits(1.25f));
    device->SetRenderState(D3DRS_FOGDENSITY, bits(2.0f));
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), D3D_OK);
    int red = static_cast<int>(std::lround(c.kept * 255)), blue = static_cast<int>(std::lround((1 - c.kept) * 255));
    DWORD want = D3DCOLOR_ARGB(0xFF, red, 0, blue);
    EXPECT_TRUE(near(pixel(32, 32), want, 1)) << std::hex << pixel(32, 32) << " " << want;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FogModes,
    ::testing::Values(FogCase{"VertexLinear", D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR, 0.75},   // (1.25 - 0.5) / 1
                      FogCase{"VertexExp", D3DRS_FOGVERTEXMODE, D3DFOG_EXP, 0.36787944},    // e^-(2 * 0.5)
                      FogCase{"VertexExp2", D3DRS_FOGVERTEXMODE, D3DFOG_EXP2, 0.36787944},  // e^-((2 * 0.5)^2)
                      FogCase{"TableLinear", D3DRS_FOGTABLEMODE, D3DFOG_LINEAR, 0.75}),
    [](auto const & info) { return std::string(info.param.name); });

TEST_F(GlDeviceTest, IndexedDrawsReadSixteenAndThirtyTwoBitIndicesWithABaseVertex) {
    for (D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
        clear(0xFF000000);
        // Vertices 0-3 off target, 4-7 the quad; indices count from 4.
        ScreenVertex v[8];
        // Red vertices far off target: drawn only if the base vertex were ignored.
        for (int i = 0; i < 4; ++i) v[i] = {-100, -100, 0.5f, 1, 0xFFFF0000, 0, 0};
        float xs[4] = {8, 24, 8, 24}, ys[4] = {8, 8, 24, 24};
        // The -0.5 offsets make the cyan quad cover pixels 8 to 23 in both directions.
        for (int i = 0; i < 4; ++i) v[4 + i] = {xs[i] - 0.5f, ys[i] - 0.5f, 0.5f, 1, 0xFF00FFFF, 0, 0};
        IDirect3DVertexBuffer9 * vb = nullptr;
        IDirect3DIndexBuffer9 * ib = nullptr;
        ASSERT_EQ(device->CreateVertexBuffer(sizeof(v), 0, kScreenFvf, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
        // 24 bytes hold six 32-bit indices; the 16-bit pass uses only the first 12.
        ASSERT_EQ(device->CreateIndexBuffer(24, 0, format, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
        void * data = nullptr;
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, v, sizeof(v));
        vb->Unlock();
        UINT const indices[6] = {0, 1, 2, 2, 1, 3};
        ib->Lock(0, 0, &data, 0);
        for (int i = 0; i < 6; ++i) {
            if (format == D3DFMT_INDEX16) static_cast<WORD *>(data)[i] = static_cast<WORD>(indices[i]);
            else static_cast<DWORD *>(data)[i] = indices[i];
        }
        ib->Unlock();
        device->SetFVF(kScreenFvf);
        device->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
        device->SetIndices(ib);
        // BaseVertexIndex 4 is added to every index, so indices 0 to 3 fetch vertices 4 to 7.
        // MinVertexIndex 0 and NumVertices 4 count from that base. Drawn from vertices 0 to 3
        // instead, the triangles would fall off target and (16, 16) would stay black.
        ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
        // (16, 16) is inside the quad and (30, 30) outside it. The message names the index format
        // by value.
        EXPECT_EQ(pixel(16, 16), 0xFF00FFFFu) << format;
        EXPECT_EQ(pixel(30, 30), 0xFF000000u) << format;
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        vb->Release();
        ib->Release();
    }
}

// At stride 0 every vertex is the stream's first (GL's stride 0 would read
// the buffer as tightly packed): three distinct positions draw nothing, and
// a colour stream at stride 0 gives the whole quad its first colour.
TEST_F(GlDeviceTest, AStreamAtStrideZeroGivesEveryVertexItsFirstVertex) {
    struct Position {
        float x, y, z, rhw;
    };
    // EXPECT is used rather than ASSERT because gtest's fatal assertions need a void function, and
    // this lambda returns the buffer. FVF 0, because the declarations give the layout.
    auto makeBuffer = [&](void const * bytes, UINT size) {
        IDirect3DVertexBuffer9 * vb = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(size, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
        void * data = nullptr;
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, bytes, size);
        vb->Unlock();
        return vb;
    };
    // Stream 0 holds both elements of the 20-byte Vertex below: position at offset 0 and colour at
    // 16.
    D3DVERTEXELEMENT9 const positionOnly[] = {{0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
                                              {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                              D3DDECL_END()};
    // Position and colour come from different streams, so each can have its own stride.
    D3DVERTEXELEMENT9 const twoStreams[] = {{1, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
                                            {0, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                            D3DDECL_END()};
    IDirect3DVertexDeclaration9 * one = nullptr;
    IDirect3DVertexDeclaration9 * two = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(positionOnly, &one), D3D_OK);
    ASSERT_EQ(device->CreateVertexDeclaration(twoStreams, &two), D3D_OK);

    struct Vertex {
        Position p;
        D3DCOLOR color;
    };
    Vertex const triangle[3] = {{{7.5f, 7.5f, 0.5f, 1}, 0xFFFF0000},
                                {{55.5f, 7.5f, 0.5f, 1}, 0xFFFF0000},
                                {{7.5f, 55.5f, 0.5f, 1}, 0xFFFF0000}};
    IDirect3DVertexBuffer9 * triangleBuffer = makeBuffer(triangle, sizeof(triangle));
    clear(0xFF000000);
    device->SetVertexDeclaration(one);
    // At stride 0, all three vertices read triangle[0], giving a triangle of zero area.
    device->SetStreamSource(0, triangleBuffer, 0, 0);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    std::vector<DWORD> drawn = pixels();
    size_t lit = 0;
    // Counts every pixel that is not the cleared black.
    for (DWORD p : drawn) lit += p != 0xFF000000u;
    EXPECT_EQ(lit, 0u) << "three vertices that are all the first one cover no pixel";

    // Corners at 7.5 and 55.5 cover pixels 8 to 55 both ways.
    Position const quad[4] = {{7.5f, 7.5f, 0.5f, 1}, {55.5f, 7.5f, 0.5f, 1}, {7.5f, 55.5f, 0.5f, 1}, {55.5f, 55.5f, 0.5f, 1}};
    D3DCOLOR const colors[4] = {0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFFFFFFFF};
    IDirect3DVertexBuffer9 * positions = makeBuffer(quad, sizeof(quad));
    IDirect3DVertexBuffer9 * colorBuffer = makeBuffer(colors, sizeof(colors));
    device->SetVertexDeclaration(two);
    device->SetStreamSource(1, positions, 0, sizeof(Position));
    // Positions step 16 bytes while colours stay at stride 0, so every vertex gets colors[0],
    // green, and the other three colours are never read. The nine checked points span the quad
    // from corner to corner.
    device->SetStreamSource(0, colorBuffer, 0, 0);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    drawn = pixels();
    for (UINT y : {8u, 30u, 54u})
        for (UINT x : {8u, 30u, 54u}) EXPECT_EQ(drawn[y * kSize + x], 0xFF00FF00u) << x << "," << y;

    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetStreamSource(1, nullptr, 0, 0);
    device->SetVertexDeclaration(nullptr);
    for (IUnknown * o : std::initializer_list<IUnknown *>{triangleBuffer, positions, colorBuffer, one, two}) o->Release();
}

class DynamicBuffers : public GlDeviceTest, public ::testing::WithParamInterface<DWORD> {};

// DISCARD refills the whole buffer for every draw; NOOVERWRITE appends each
// quad behind the ones queued before it.
TEST_P(DynamicBuffers, RefilledEveryDrawDrawWhatTheyHold) {
    DWORD lockFlags = GetParam();
    bool append = lockFlags == D3DLOCK_NOOVERWRITE;
    UINT const kColumns = 16;
    IDirect3DVertexBuffer9 * vb = nullptr;
    // NOOVERWRITE needs room for all 16 quads, 64 vertices; DISCARD rewrites the four vertices of
    // one quad each time.
    ASSERT_EQ(device->CreateVertexBuffer((append ? kColumns : 1) * 4 * sizeof(ScreenVertex),
                                         D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kScreenFvf, D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    clear(0xFF000000);
    device->SetFVF(kScreenFvf);
    device->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    for (UINT column = 0; column < kColumns; ++column) {
        // Each column gets its own colour. Worked: column 3 is (48, 207, 24) and column 15 is
        // (240, 15, 120).
        D3DCOLOR color = D3DCOLOR_XRGB(column * 16, 255 - column * 16, column * 8);
        float x0 = static_cast<float>(column * 4), x1 = x0 + 4;
        // Column c covers pixels 4c to 4c+3 over the full height, rows 0 to 63.
        ScreenVertex v[4] = {{x0 - 0.5f, -0.5f, 0.5f, 1, color, 0, 0},
                             {x1 - 0.5f, -0.5f, 0.5f, 1, color, 0, 0},
                             {x0 - 0.5f, 63.5f, 0.5f, 1, color, 0, 0},
                             {x1 - 0.5f, 63.5f, 0.5f, 1, color, 0, 0}};
        UINT first = append ? column * 4 : 0;
        void * data = nullptr;
        // With DISCARD, every lock is at offset 0, so each queued draw must keep the vertices it
        // was given while the buffer is refilled. With NOOVERWRITE, each lock writes only vertices
        // that no queued draw uses.
        ASSERT_EQ(vb->Lock(first * sizeof(ScreenVertex), sizeof(v), &data, lockFlags), D3D_OK);
        std::memcpy(data, v, sizeof(v));
        vb->Unlock();
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2), D3D_OK);
    }
    std::vector<DWORD> drawn = pixels();
    // Checked at row 32, one pixel inside each column's left edge.
    for (UINT column = 0; column < kColumns; ++column)
        EXPECT_EQ(drawn[32 * kSize + column * 4 + 1], D3DCOLOR_XRGB(column * 16, 255 - column * 16, column * 8))
            << "column " << column;
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

INSTANTIATE_TEST_SUITE_P(LockFlags, DynamicBuffers, ::testing::Values(DWORD(D3DLOCK_DISCARD), DWORD(D3DLOCK_NOOVERWRITE)));

// Pre-transformed and coloured: 20 bytes a vertex.
struct ColorVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
// Matches ColorVertex field by field.
constexpr DWORD kColorFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// A triangle over the lower right of the target (culling off): (48, 40)
// inside, and outside any triangle that swaps one of its corners for the
// top-left corner.
std::vector<ColorVertex> triangle(D3DCOLOR color) {
    // (48, 40) is inside because 48 + 40 = 88 lies past the hypotenuse x + y = 64, and both
    // coordinates are below 56.
    return {{56, 8, 0.5f, 1, color}, {56, 56, 0.5f, 1, color}, {8, 56, 0.5f, 1, color}};
}

// User memory is read only where the draw reads: from the lowest index to the
// highest (the range named may be far wider), the last vertex to the end of
// its last element. What the caps exclude is refused. The memory is on the
// heap, at its exact size, so that a read past it shows.
TEST_F(GlDeviceTest, DrawsFromUserMemoryReadOnlyTheVerticesTheyReach) {
    // With culling off, the winding of a triangle does not decide whether it shows.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetFVF(kColorFvf);
    WORD const first3[3] = {0, 1, 2};
    std::vector<ColorVertex> three = triangle(0xFF00FF00);
    clear(0xFF000000);
    // NumVertices 0x1000000 names vastly more than the three 20-byte vertices in `three`. The call
    // must still succeed and draw the green triangle.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 0x1000000, 1, first3, D3DFMT_INDEX16, three.data(),
                                             sizeof(ColorVertex)),
              D3D_OK);
    EXPECT_EQ(pixel(48, 40), 0xFF00FF00u) << "the whole range MaxVertexIndex allows named";

    // Indices from vertex 4 on: the red vertices before them are not drawn.
    std::vector<ColorVertex> seven = triangle(0xFFFF0000);
    // Vertex 3 is the top-left corner; vertices 0 to 3 are all red.
    seven.push_back({0, 0, 0.5f, 1, 0xFFFF0000});
    for (ColorVertex const & v : triangle(0xFF00FF00)) seven.push_back(v);
    WORD const last3[3] = {4, 5, 6};
    clear(0xFF000000);
    // NumVertices 7 covers the whole array, but the indices reach only vertices 4 to 6.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 7, 1, last3, D3DFMT_INDEX16, seven.data(),
                                             sizeof(ColorVertex)),
              D3D_OK);
    EXPECT_EQ(pixel(48, 40), 0xFF00FF00u) << "indices from vertex 4";

    // Stride 24, the last vertex without its padding: 68 bytes.
    std::vector<BYTE> unpadded(2 * 24 + sizeof(ColorVertex));
    for (UINT i = 0; i < 3; ++i) std::memcpy(&unpadded[i * 24], &three[i], sizeof(ColorVertex));
    clear(0xFF000000);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, unpadded.data(), 24), D3D_OK);
    EXPECT_EQ(pixel(48, 40), 0xFF00FF00u) << "the last vertex unpadded";
    // The indexed form on the same memory must also succeed. It redraws the same green triangle,
    // so only its return value is checked.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, first3, D3DFMT_INDEX16, unpadded.data(), 24),
              D3D_OK);

    // With a stride of 1 MiB, the third vertex would start at byte 2 MiB, the end of this vector,
    // so the draw is expected to be refused.
    std::vector<BYTE> twoMegabytes(2u << 20);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, twoMegabytes.data(), 1u << 20), D3DERR_INVALIDCALL)
        << "a stride past MaxStreamStride";
    // 0xFFFFFFFF as NumVertices.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 0xFFFFFFFF, 1, first3, D3DFMT_INDEX16,
                                             three.data(), sizeof(ColorVertex)),
              D3DERR_INVALIDCALL)
        << "a vertex range past MaxVertexIndex";
}

// Whatever is written to an index buffer's memory behind the device's back
// (through a pointer kept past its unlock, outside the range a lock named,
// while a lock is open, in part of an index), GL draws only indices whose
// bounds were read: here the green triangle, never one with the vertex 0xFFFF
// of a three-vertex buffer.
TEST_F(GlDeviceTest, IndicesWrittenBehindTheDevicesBackAreNeverDrawnUnread) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetFVF(kColorFvf);
    std::vector<ColorVertex> const vertices = triangle(0xFF00FF00);
    IDirect3DVertexBuffer9 * vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(3 * sizeof(ColorVertex), 0, kColorFvf, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    void * data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), 3 * sizeof(ColorVertex));
    vb->Unlock();
    device->SetStreamSource(0, vb, 0, sizeof(ColorVertex));

    // In a three-vertex buffer 0xFFFF is out of range; a draw must never use it.
    WORD const good[3] = {0, 1, 2}, bad[3] = {0xFFFF, 1, 2};
    IDirect3DIndexBuffer9 * ib = nullptr;
    // Six indices, the last three never drawn; each index written by a lock of its own.
    auto fresh = [&](WORD const (&values)[3]) {
        if (ib) ib->Release();
        // Twelve bytes, six 16-bit indices. Each of the first three is written through its own
        // 2-byte lock at offset i * 2.
        ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                            &ib, nullptr),
                  D3D_OK);
        for (UINT i = 0; i < 3; ++i) {
            ASSERT_EQ(ib->Lock(i * 2, 2, &data, 0), D3D_OK);
            *static_cast<WORD *>(data) = values[i];
            ib->Unlock();
        }
        device->SetIndices(ib);
    };
    auto drawsGreen = [&](char const * how) {
        SCOPED_TRACE(how);
        clear(0xFF000000);
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
        EXPECT_EQ(pixel(48, 40), 0xFF00FF00u);
    };
    // A lock elsewhere in the buffer, writing good indices over the first three through its pointer.
    auto beside = [&](DWORD flags) {
        // Locks bytes 6 to 11 (indices 3 to 5). Stepping the pointer back three WORDs reaches
        // index 0, so the good indices land outside the locked range.
        ASSERT_EQ(ib->Lock(6, 6, &data, flags), D3D_OK);
        std::memcpy(static_cast<WORD *>(data) - 3, good, sizeof good);
        ib->Unlock();
    };

    fresh(bad);
    // The bad indices, written under locks, are refused with D3DERR_INVALIDCALL.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    // Size 0 locks the whole buffer. data still points at its memory after Unlock, and the good
    // indices written through it must be the ones drawn.
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
    ib->Unlock();
    std::memcpy(data, good, sizeof good);
    drawsGreen("through a pointer kept past its unlock");

    fresh(bad);
    beside(D3DLOCK_NOOVERWRITE);
    drawsGreen("outside a no-overwrite lock");

    fresh(bad);
    beside(D3DLOCK_DISCARD);
    drawsGreen("outside a discarding lock");

    fresh(bad);
    // Bytes 0 to 5 are locked and written, and the draw happens before Unlock.
    ASSERT_EQ(ib->Lock(0, 6, &data, 0), D3D_OK);
    std::memcpy(data, good, sizeof good);
    drawsGreen("while the lock is open");
    ib->Unlock();

    // 0x00FF is as far out as 0xFFFF: its low byte written behind the lock of its high byte.
    WORD const low[3] = {0x00FF, 1, 2};
    fresh(low);
    // 0x00FF is stored little-endian as FF 00. Byte 0 is zeroed after this lock ends, and byte 1
    // under a lock of its own, leaving 00 00, index 0, so the good triangle is expected.
    ASSERT_EQ(ib->Lock(0, 2, &data, 0), D3D_OK);
    ib->Unlock();
    static_cast<BYTE *>(data)[0] = 0;
    ASSERT_EQ(ib->Lock(1, 1, &data, 0), D3D_OK);
    *static_cast<BYTE *>(data) = 0;
    ib->Unlock();
    drawsGreen("in part of an index");

    // The other way round: what the device read stays drawn.
    fresh(good);
    // The good indices pass through a whole-buffer lock. Bad ones are then written via the kept
    // pointer, and a discarding lock of bytes 6 to 11 follows; the draw must still show green.
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
    ib->Unlock();
    std::memcpy(data, bad, sizeof bad);
    ASSERT_EQ(ib->Lock(6, 6, &data, D3DLOCK_DISCARD), D3D_OK);
    ib->Unlock();
    drawsGreen("good indices read, bad ones written behind a discarding lock");

    device->SetIndices(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    ib->Release();
    vb->Release();
}

TEST_F(GlDeviceTest, ALostDeviceResetKeepsDrawingAndItsBackBufferReadsBack) {
    IDirect3DTexture9 * managed = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    fillSolid(managed, 0, 0xFF336699);
    device->SetTexture(0, managed);
    clear(0xFF000000);
    quad(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(pixel(2, 2), 0xFF336699u);
    // Ends the scene that was open before the device is lost. The test opens its own scene after
    // Reset and reopens one at the end.
    device->EndScene();

    t::loseDevice(device);
    // After loseDevice, the device must report itself lost.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    t::makeDeviceResettable(device);
    target->Release();   // default-pool objects go before Reset
    target = nullptr;
    // parameters() supplies the present parameters passed to Reset.
    D3DPRESENT_PARAMETERS pp = parameters();
    ASSERT_EQ(device->Reset(&pp), D3D_OK);

    // Drawing into the new back buffer; the managed texture survived.
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Reset returns device state to its defaults, so the managed texture is bound again.
    device->SetTexture(0, managed);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
    quad(10, 10, 20, 20, 0xFFFFFFFF);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    IDirect3DSurface9 * back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // The back buffer's alpha is not shown: X8R8G8B8 reads as opaque.
    IDirect3DSurface9 * copy = nullptr;
    // GetRenderTargetData copies a render target into system memory, where pixels(copy) can read
    // it.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
    std::vector<DWORD> drawn = pixels(copy);
    // Pixel 0 is outside the quad and keeps the clear colour. (15, 15) lies inside the quad from
    // 10 to 20 and shows the texture's colour.
    EXPECT_EQ(drawn[0], 0xFF102030u);
    EXPECT_EQ(drawn[15 * kSize + 15], 0xFF336699u);
    copy->Release();
    back->Release();
    device->SetTexture(0, nullptr);
    managed->Release();
    // Reopens a scene, matching the state the test found before its EndScene.
    ASSERT_EQ(device->BeginScene(), D3D_OK);
}

TEST_F(GlDeviceTest, StretchRectScalesBetweenRenderTargets) {
    IDirect3DSurface9 * small = nullptr;
    // The TRUE makes the surface lockable, so pixels(small) can read it.
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &small, nullptr), D3D_OK);
    clear(0xFF000000);
    quad(0, 0, 32, 64, 0xFFFF0000);
    quad(32, 0, 64, 64, 0xFF0000FF);
    // The whole source is stretched to the whole 8x8 surface with point filtering, so each
    // destination pixel copies one source pixel. Pixel 0 comes from the red quad over x 0 to 32,
    // and pixel 63 from the blue one over x 32 to 64.
    ASSERT_EQ(device->StretchRect(target, nullptr, small, nullptr, D3DTEXF_POINT), D3D_OK);
    std::vector<DWORD> drawn = pixels(small);
    EXPECT_EQ(drawn[0], 0xFFFF0000u);
    EXPECT_EQ(drawn[7 * 8 + 7], 0xFF0000FFu);
    small->Release();
}

}  // namespace
}  // namespace gltest
