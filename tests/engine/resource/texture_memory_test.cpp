/*
 * These tests check estimateTextureMemory, which adds up the bytes of every mip level using the
 * format's bytes per texel or per 4x4 block. Each dimension halves per level down to one, and
 * compressed levels are rounded up to at least one block. Formats it does not know, including the
 * float and depth ones tested, count as zero. The overload that takes a texture reads the format,
 * size and level count from a live texture, and a null texture gives zero.
 */
#include <gtest/gtest.h>

#include "engine/resource/TextureMemory.h"
#include "support/device_fixture.h"

// Level sizes halve but stop at 1. For an 8x2 R5G6B5 texture the levels are 8x2, 4x1, 2x1 and 1x1,
// giving (16+4+2+1)*2 bytes. Levels past 1x1 each cost one texel, so 40 levels of a 1x1 L8 texture
// give 40 bytes.
TEST(TextureMemory, EstimateSumsEveryLevelsBlocks) {
    struct Case {
        char const * what;
        D3DFORMAT format;
        UINT width, height;
        DWORD levels;
        unsigned bytes;
    } const cases[] = {
        {"32-bit, one level", D3DFMT_A8R8G8B8, 256, 256, 1, 256 * 256 * 4},
        {"32-bit, full chain", D3DFMT_X8R8G8B8, 4, 4, 3, (16 + 4 + 1) * 4},
        {"24-bit", D3DFMT_R8G8B8, 8, 2, 1, 48},
        {"16-bit, non-square chain", D3DFMT_R5G6B5, 8, 2, 4, (16 + 4 + 2 + 1) * 2},
        {"8-bit", D3DFMT_L8, 10, 10, 1, 100},
        {"64-bit", D3DFMT_A16B16G16R16, 2, 2, 2, (4 + 1) * 8},
        {"DXT1 rounds levels up to one block", D3DFMT_DXT1, 16, 16, 5, (16 + 4 + 1 + 1 + 1) * 8},
        {"DXT5", D3DFMT_DXT5, 8, 8, 1, 4 * 16},
        {"DXT below one block", D3DFMT_DXT3, 2, 2, 1, 16},
        {"no levels", D3DFMT_A8R8G8B8, 64, 64, 0, 0},
        {"unknown format", D3DFMT_R16F, 64, 64, 1, 0},
        {"float formats are not counted", D3DFMT_A32B32G32R32F, 64, 64, 7, 0},
        {"depth formats are not counted", D3DFMT_D24S8, 64, 64, 1, 0},
        {"more levels than the size has", D3DFMT_A8, 2, 2, 4, 4 + 1 + 1 + 1},
        {"absurd level count stays defined", D3DFMT_L8, 1, 1, 40, 40},
    };
    for (Case const & c : cases)
        EXPECT_EQ(estimateTextureMemory(c.format, c.width, c.height, c.levels), c.bytes) << c.what;
}

// An 8x4 image is two 4x4 blocks. A block costs 16 bytes for DXT2 to DXT5 and 8 bytes for DXT1.
TEST(TextureMemory, BytesPerTexelOfEachKnownFormat) {
    struct Case {
        D3DFORMAT format;
        unsigned bytesPerTexel;
    } const cases[] = {
        {D3DFMT_R8G8B8, 3},   {D3DFMT_A8R8G8B8, 4},    {D3DFMT_X8R8G8B8, 4}, {D3DFMT_A2B10G10R10, 4},
        {D3DFMT_G16R16, 4},   {D3DFMT_X8L8V8U8, 4},    {D3DFMT_Q8W8V8U8, 4}, {D3DFMT_V16U16, 4},
        {D3DFMT_A2W10V10U10, 4}, {D3DFMT_A1R5G5B5, 2}, {D3DFMT_A4R4G4B4, 2}, {D3DFMT_A8P8, 2},
        {D3DFMT_A8L8, 2},     {D3DFMT_V8U8, 2},        {D3DFMT_L6V5U5, 2},   {D3DFMT_R3G3B2, 1},
        {D3DFMT_A8, 1},       {D3DFMT_P8, 1},          {D3DFMT_A4L4, 1},     {D3DFMT_A16B16G16R16, 8},
    };
    for (Case const & c : cases) EXPECT_EQ(estimateTextureMemory(c.format, 4, 4, 1), 16 * c.bytesPerTexel) << c.format;
    for (D3DFORMAT dxt : {D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5})
        EXPECT_EQ(estimateTextureMemory(dxt, 8, 4, 1), 2u * 16u) << dxt;
    EXPECT_EQ(estimateTextureMemory(D3DFMT_DXT1, 8, 4, 1), 2u * 8u);
}

using TextureMemoryOfATexture = d3dtest::DeviceTest;

// The format, size and level count come from the texture itself.
TEST_F(TextureMemoryOfATexture, EstimateReadsTheLevelsAndFirstLevel) {
    IDirect3DTexture9 * texture = nullptr;
    // Passing 0 levels asks the device for a full chain.
    ASSERT_EQ(device->CreateTexture(64, 32, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // 64x32 has 7 levels: 16x8, 8x4, 4x2, 2x1, then three of one block.
    EXPECT_EQ(estimateTextureMemory(texture), (128u + 32u + 8u + 2u + 1u + 1u + 1u) * 8u);
    texture->Release();

    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(estimateTextureMemory(texture), 16u * 16u * 4u);
    texture->Release();

    // A null texture gives zero.
    EXPECT_EQ(estimateTextureMemory(nullptr), 0u);
}
