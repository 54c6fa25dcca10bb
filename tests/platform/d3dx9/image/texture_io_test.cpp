// The D3DX texture calls on the reference device, as the engine's caches and
// loaders call them.
#include <d3dx9.h>

#include "support/device_fixture.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"

#include <cstring>
#include <string>

using namespace image_test;

namespace {

// The range constructor copies every byte, zeros included, into the string that temp.write takes.
std::string bytesAsString(std::vector<std::uint8_t> const & bytes) { return std::string(bytes.begin(), bytes.end()); }

// readAll returns the file as a string, which goes back to bytes for read and info.
std::vector<std::uint8_t> fileBytes(std::string const & path) {
    std::string const s = readAll(path);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// DeviceTest supplies the device, and temp gives each test a directory for the files it writes.
class TextureIo : public d3dtest::DeviceTest {
protected:
    // A level of a texture through LockRect, as the engine reads it.
    std::vector<std::uint32_t> pixelsOf(IDirect3DTexture9 * texture, UINT level) {
        // The level description gives the format and size that the lock does not report.
        D3DSURFACE_DESC desc;
        EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        Level copy;
        copy.width = desc.Width;
        copy.height = desc.Height;
        copy.pitch = static_cast<std::uint32_t>(locked.Pitch);
        auto const * bits = static_cast<std::uint8_t const *>(locked.pBits);
        // The copy takes the lock's pitch times the row count, and rowCount counts block rows for
        // compressed formats. Any padding at row ends comes along, and toArgb steps by copy.pitch.
        copy.bytes.assign(bits, bits + copy.pitch * rowCount(desc.Format, desc.Height));
        // The level is unlocked before conversion, since only the copy is used afterwards.
        texture->UnlockRect(level);
        return toArgb(desc.Format, copy);
    }

    // Wraps D3DXCreateTextureFromFileInMemoryEx with usage 0, the managed pool and no palette. A
    // failed call is recorded by the expectation and the pointer comes back null as initialised.
    // On success the caller owns the texture and must Release it.
    IDirect3DTexture9 * load(std::vector<std::uint8_t> const & file, UINT width, UINT height, UINT mips,
                             D3DFORMAT format, DWORD filter = D3DX_DEFAULT, DWORD mipFilter = D3DX_DEFAULT,
                             D3DCOLOR key = 0, D3DXIMAGE_INFO * info = nullptr) {
        IDirect3DTexture9 * texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), width,
                                                      height, mips, 0, format, D3DPOOL_MANAGED, filter, mipFilter,
                                                      key, info, nullptr, &texture),
                  D3D_OK);
        return texture;
    }

    // Holds the files each test writes to disk.
    TempDir temp;
};

// The default A8R8G8B8 keeps alpha. X8R8G8B8 gives a file that reads back as R8G8B8, as the first
// test below checks.
std::vector<std::uint8_t> tga(std::vector<std::uint32_t> const & pixels, std::uint32_t w, std::uint32_t h,
                              Format f = format::A8R8G8B8) {
    return writeImage(singleLevelOf(f, pixels, w, h), FileFormat::TGA);
}

}  // namespace

TEST_F(TextureIo, ImageInfoFromMemoryAndFromFile) {
    // X8R8G8B8 was written, yet the file reports R8G8B8.
    std::vector<std::uint8_t> const file = tga(pattern(3, 2, true), 3, 2, format::X8R8G8B8);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), D3D_OK);
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(info.Depth, 1u);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);

    // Each face holds one 8-byte DXT1 block per level for 4 x 4, 2 x 2 and 1 x 1, so six faces
    // take 6 x 3 x 8 = 144 bytes.
    Bytes cube = ddsHeader(4, 4, 3, fourCC(format::DXT1), ddsCubeAllFaces);
    cube.zeros(6 * 3 * 8);
    std::string const path = temp.write("Textures/Sky.dds", bytesAsString(cube.data));
    D3DXIMAGE_INFO cubeInfo{};
    // Separators and case as a Windows data file names them.
    ASSERT_EQ(D3DXGetImageInfoFromFileA((temp.path() + "\\textures\\SKY.DDS").c_str(), &cubeInfo), D3D_OK);
    EXPECT_EQ(cubeInfo.ResourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(cubeInfo.MipLevels, 3u);
    EXPECT_EQ(cubeInfo.Format, D3DFMT_DXT1);
    EXPECT_EQ(cubeInfo.ImageFileFormat, D3DXIFF_DDS);

    // A missing file gives the Win32 not-found code. Unreadable bytes and a null buffer each give
    // their own code below.
    EXPECT_EQ(D3DXGetImageInfoFromFileA((temp / "missing.png").c_str(), &info), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    std::uint8_t const junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(junk, sizeof junk, &info), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(nullptr, 10, &info), D3DERR_INVALIDCALL);
}

TEST_F(TextureIo, DdsMipChainsLoadWithTheirBlocksKept) {
    // The texture cache's call: every size, level count and format from the file.
    Bytes file = ddsHeader(8, 8, 4, fourCC(format::DXT5));
    // An 8 x 8 DXT5 level is 2 x 2 blocks of 16 bytes, 64 in all, and the 4 x 4, 2 x 2 and 1 x 1
    // levels take one block each, 16 x 3 more. Because 7 and 256 share no factor, i * 7 gives each
    // of the 112 bytes a different value, so a level read from the wrong offset fails the memcmp.
    std::vector<std::uint8_t> blocks(64 + 16 * 3);
    for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<std::uint8_t>(i * 7);
    file.append(blocks);
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9 * texture = load(file.data, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN,
                                       D3DX_DEFAULT, D3DX_DEFAULT, 0, &info);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(info.MipLevels, 4u);
    EXPECT_EQ(info.Format, D3DFMT_DXT5);
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    std::size_t offset = 0;
    for (UINT level = 0; level < 4; ++level) {
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, D3DFMT_DXT5);
        EXPECT_EQ(desc.Width, 8u >> level);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Offsets run 0, 64, 80 and 96.
        std::size_t const size = level == 0 ? 64 : 16;
        EXPECT_EQ(std::memcmp(locked.pBits, blocks.data() + offset, size), 0) << level;
        texture->UnlockRect(level);
        offset += size;
    }
    texture->Release();
}

TEST_F(TextureIo, MissingLevelsAreGeneratedOrLeftEmpty) {
    // One solid green DXT1 level; the default mip filter makes the rest of the chain.
    Bytes file = ddsHeader(8, 8, 1, fourCC(format::DXT1));
    // Both 5-6-5 endpoints are 0x07e0, pure green, and the indices are zero, so four such blocks
    // make the 8 x 8 level solid green. The generated 1 x 1 level must still be green.
    for (int block = 0; block < 4; ++block) file.append({0xe0, 0x07, 0xe0, 0x07, 0, 0, 0, 0});
    IDirect3DTexture9 * texture = load(file.data, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    EXPECT_EQ(pixelsOf(texture, 3), std::vector<std::uint32_t>{0xff00ff00});
    texture->Release();

    // An uncompressed picture: box-filtered levels; with mip filtering off they stay empty.
    std::vector<std::uint32_t> const stripes = {0xffffffff, 0xff000000, 0xffffffff, 0xff000000,
                                                0xffffffff, 0xff000000, 0xffffffff, 0xff000000};
    // Columns alternate white and black, so each 2 x 2 box of the 4 x 2 picture averages to 0x80
    // grey in level 1 of three (4 x 2, 2 x 1, 1 x 1).
    texture = load(tga(stripes, 4, 2), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    EXPECT_EQ(pixelsOf(texture, 1), std::vector<std::uint32_t>(2, 0xff808080));
    texture->Release();
    // A mip count of 0 still asks D3DX for the full chain, but D3DX_FILTER_NONE as the mip filter
    // leaves every level below 0 zeroed.
    texture = load(tga(stripes, 4, 2), D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, D3DX_DEFAULT,
                   D3DX_FILTER_NONE);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(pixelsOf(texture, 0), stripes);
    EXPECT_EQ(pixelsOf(texture, 1), std::vector<std::uint32_t>(2, 0));
    texture->Release();
}

TEST_F(TextureIo, TerrainImageLoadsAsArgbFromDisk) {
    // The TGA loader's call: the file's size, one level, A8R8G8B8, system memory.
    std::vector<std::uint32_t> const pixels = pattern(256, 128, true);
    // The file is written from X8R8G8B8, but the load asks for A8R8G8B8 in system memory, and the
    // texels must still match the pattern.
    std::string const path = temp.write("terrain.tga", bytesAsString(tga(pixels, 256, 128, format::X8R8G8B8)));
    IDirect3DTexture9 * texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8,
                                           D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Height, 128u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    EXPECT_EQ(pixelsOf(texture, 0), pixels);
    texture->Release();

    // texture still holds the pointer released above, so the null check shows that the failed call
    // overwrites its output.
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, (temp / "none.tga").c_str(), &texture),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(texture, nullptr);
}

TEST_F(TextureIo, SizesFollowTheArguments) {
    // 3 x 2: red, green, blue over white, black, grey.
    std::vector<std::uint32_t> const pixels = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff, 0xff000000, 0xff808080};
    std::vector<std::uint8_t> const file = tga(pixels, 3, 2);
    struct Case {
        char const * name;
        UINT width, height;
        DWORD filter;
        UINT expectedWidth, expectedHeight;
    };
    // Default sizes round up to powers of two, so 3 becomes 4, and 9000 is clamped to 4096. Point
    // filtering to an explicit 6 x 4 doubles each texel: texels 0 and 1 repeat red, texel 5 (row
    // 0, last column) is blue, and texel 23 (row 3, last column) is grey. With no filter the 3 x 2
    // picture keeps its texels in a 4 x 2 texture and column 3 stays zero.
    Case const cases[] = {
        {"default rounds up to powers of two", D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 4, 2},
        {"zero is the default", 0, 0, D3DX_DEFAULT, 4, 2},
        {"non-power-of-two keeps the file's size", D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT, 3, 2},
        {"from file", D3DX_FROM_FILE, D3DX_FROM_FILE, D3DX_DEFAULT, 3, 2},
        {"explicit size", 6, 4, D3DX_FILTER_POINT, 6, 4},
        {"no filter", D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FILTER_NONE, 4, 2},
        {"beyond the device's largest texture", 9000, 2, D3DX_FILTER_POINT, 4096, 2},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9 * texture = load(file, c.width, c.height, 1, D3DFMT_A8R8G8B8, c.filter);
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.expectedWidth);
        EXPECT_EQ(desc.Height, c.expectedHeight);
        std::vector<std::uint32_t> const got = pixelsOf(texture, 0);
        // Only the cases that keep the file's width of 3 can be compared texel for texel.
        if (c.expectedWidth == 3) {
            EXPECT_EQ(got, pixels);
        }
        if (c.filter == D3DX_FILTER_NONE) {
            // The picture sits in the top-left corner; the rest is empty.
            EXPECT_EQ(got, (std::vector<std::uint32_t>{0xffff0000, 0xff00ff00, 0xff0000ff, 0, 0xffffffff, 0xff000000,
                                                       0xff808080, 0}));
        }
        if (c.expectedWidth == 6) {
            EXPECT_EQ(got[0], 0xffff0000u);
            EXPECT_EQ(got[1], 0xffff0000u);
            EXPECT_EQ(got[5], 0xff0000ffu);
            EXPECT_EQ(got[23], 0xff808080u);
        }
        texture->Release();
    }
}

TEST_F(TextureIo, FormatsTheDeviceLacksAreReplaced) {
    struct Case {
        char const * name;
        std::vector<std::uint8_t> file;
        D3DFORMAT requested;
        D3DFORMAT expected;
    };
    // With an unknown format the file decides: the 24-bit TGA loads as X8R8G8B8 and the 32-bit one
    // as A8R8G8B8. D3DFMT_FROM_FILE keeps L8 from the DDS. A8R3G3B2, a format without support,
    // becomes A8R8G8B8, and DXT5 is compressed on load.
    Case const cases[] = {
        {"24-bit file", tga(pattern(4, 4, true), 4, 4, format::X8R8G8B8), D3DFMT_UNKNOWN, D3DFMT_X8R8G8B8},
        {"32-bit file", tga(pattern(4, 4, false), 4, 4), D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8},
        {"greyscale kept", writeImage(singleLevelOf(format::L8, pattern(4, 4, true), 4, 4), FileFormat::DDS),
         D3DFMT_FROM_FILE, D3DFMT_L8},
        {"asked for 16 bits", tga(pattern(4, 4, false), 4, 4), D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4},
        {"asked for a format without support", tga(pattern(4, 4, false), 4, 4), D3DFMT_A8R3G3B2, D3DFMT_A8R8G8B8},
        {"compressed on request", tga(pattern(4, 4, false), 4, 4), D3DFMT_DXT5, D3DFMT_DXT5},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9 * texture = load(c.file, D3DX_DEFAULT, D3DX_DEFAULT, 1, c.requested);
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.expected);
        texture->Release();
    }
}

// The key is compared on all four channels. 0xfeff00ff, one step lower in alpha, keeps its colour,
// while exact matches become 0.
TEST_F(TextureIo, ColourKeyTexelsBecomeTransparentBlack) {
    std::vector<std::uint32_t> const pixels = {0xffff00ff, 0xff123456, 0xffff00ff, 0xfeff00ff};
    IDirect3DTexture9 * texture =
        load(tga(pixels, 2, 2), D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_A8R8G8B8, D3DX_DEFAULT, D3DX_DEFAULT, 0xffff00ff);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(pixelsOf(texture, 0), (std::vector<std::uint32_t>{0, 0xff123456, 0, 0xfeff00ff}));
    texture->Release();
}

TEST_F(TextureIo, CubeMapsLoadFromCubeFilesOnly) {
    // Each face gets four level-0 texels of 0xff000000 | face << 16, then one level-1 texel of
    // 0x80000000 | face. Level 1 of each face therefore shows whether faces and levels were read
    // from the right offsets.
    Bytes file = ddsHeader(2, 2, 2, argb32(), ddsCubeAllFaces);
    for (std::uint32_t face = 0; face < 6; ++face) {
        for (int texel = 0; texel < 4; ++texel) file.u32(0xff000000 | (face << 16));
        file.u32(0x80000000 | face);
    }
    std::string const path = temp.write("sky.dds", bytesAsString(file.data));
    IDirect3DCubeTexture9 * cube = nullptr;
    // The whole two-level chain is loaded for each of the six faces.
    ASSERT_EQ(D3DXCreateCubeTextureFromFileA(device, path.c_str(), &cube), D3D_OK);
    ASSERT_EQ(cube->GetLevelCount(), 2u);
    for (std::uint32_t face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked;
        // Face values 0 to 5, cast to D3DCUBEMAP_FACES, name the six faces in order.
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::uint32_t texel;
        std::memcpy(&texel, locked.pBits, 4);
        EXPECT_EQ(texel, 0x80000000 | face);
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 1);
    }
    cube->Release();

    std::vector<std::uint8_t> const flat = tga(pattern(4, 4, true), 4, 4);
    // A flat TGA is not a cube file, so the call returns invalid data and leaves cube null. The
    // same DDS bytes then load from memory.
    EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(device, flat.data(), static_cast<UINT>(flat.size()), &cube),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(cube, nullptr);
    EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(device, file.data.data(), static_cast<UINT>(file.data.size()), &cube),
              D3D_OK);
    cube->Release();
}

TEST_F(TextureIo, BadFilesAndFailedCreationLeaveNothingBehind) {
    // 0x1 is a marker value, so the null check below shows that the failed call writes its output.
    IDirect3DTexture9 * texture = reinterpret_cast<IDirect3DTexture9 *>(0x1);
    // A 64 x 64 DXT1 level needs 16 x 16 blocks of 8 bytes, 2048 bytes in all, but gets 100.
    std::vector<std::uint8_t> truncatedDds = ddsHeader(64, 64, 1, fourCC(format::DXT1)).zeros(100).data;
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, truncatedDds.data(), static_cast<UINT>(truncatedDds.size()),
                                                  D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                  &texture),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);

    std::vector<std::uint8_t> const good = tga(pattern(4, 4, true), 4, 4);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, good.data(), static_cast<UINT>(good.size()), D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0x7, D3DX_DEFAULT,
                                                  0, nullptr, nullptr, &texture),
              D3DERR_INVALIDCALL);  // no such filter

    // With CreateTexture set by failCall to fail with E_OUTOFMEMORY, the D3DX call must return
    // that same code. It must also leave texture null and no live device objects.
    d3dtest::t::failCall(d3dtest::t::Op::CreateTexture, E_OUTOFMEMORY);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device, good.data(), static_cast<UINT>(good.size()), &texture),
              E_OUTOFMEMORY);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(d3dtest::t::liveObjectCount(device), 0u);
}

TEST_F(TextureIo, AJpgLargerThanTheDevicesLargestTextureIsBadData) {
    // The reference device takes 4096 x 4096 at most; the file holds 106 bytes.
    std::vector<std::uint8_t> const file = arithmeticJpg(4096, 8192);
    D3DXIMAGE_INFO info{};
    // Reading the header alone succeeds and reports the full 8192 height. Only texture creation
    // checks that height against the device's 4096 limit; it returns invalid data and leaves no
    // objects behind.
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), D3D_OK);
    EXPECT_EQ(info.Height, 8192u);
    IDirect3DTexture9 * texture = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(d3dtest::t::liveObjectCount(device), 0u);
}

TEST_F(TextureIo, SavedTexturesReadBack) {
    std::vector<std::uint32_t> const pixels = pattern(8, 4, false);
    // An 8 x 4 picture with the full chain has four levels: 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    IDirect3DTexture9 * texture = load(tga(pixels, 8, 4), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_A8R8G8B8);
    ASSERT_NE(texture, nullptr);

    // DDS keeps the chain.
    std::string const dds = temp / "saved.dds";
    ASSERT_EQ(D3DXSaveTextureToFileA(dds.c_str(), D3DXIFF_DDS, texture, nullptr), D3D_OK);
    Image const chain = read(fileBytes(dds));
    EXPECT_EQ(chain.format, format::A8R8G8B8);
    ASSERT_EQ(chain.levelCount, 4u);
    // Each saved level must match what the texture holds, read through the same lock path.
    for (UINT i = 0; i < 4; ++i) EXPECT_EQ(toArgb(chain.format, chain.levels[i]), pixelsOf(texture, i));

    // PNG holds level 0.
    std::string const png = temp / "saved.png";
    ASSERT_EQ(D3DXSaveTextureToFileA(png.c_str(), D3DXIFF_PNG, texture, nullptr), D3D_OK);
    Image const picture = read(fileBytes(png));
    EXPECT_EQ(toArgb(picture.format, picture.levels[0]), pixels);

    // HDR has no writer, so saving to it is an invalid call.
    EXPECT_EQ(D3DXSaveTextureToFileA((temp / "saved.hdr").c_str(), D3DXIFF_HDR, texture, nullptr), D3DERR_INVALIDCALL);
    texture->Release();
}

TEST_F(TextureIo, SurfacesSaveWholeOrInPart) {
    // A render target, which cannot be locked: the capture path of the movie writer.
    IDirect3DTexture9 * target = nullptr;
    // A default-pool render target cleared to 0xff336699; every saved copy must hold 64 texels of
    // that colour.
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    IDirect3DSurface9 * surface = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff336699, 1.0f, 0), D3D_OK);

    struct Case {
        D3DXIMAGE_FILEFORMAT format;
        char const * name;
    };
    for (Case const c : {Case{D3DXIFF_BMP, "frame.bmp"}, Case{D3DXIFF_TGA, "frame.tga"}, Case{D3DXIFF_PNG, "frame.png"},
                         Case{D3DXIFF_DDS, "frame.dds"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(D3DXSaveSurfaceToFileA((temp / c.name).c_str(), c.format, surface, nullptr, nullptr), D3D_OK);
        Image const saved = read(fileBytes(temp / c.name));
        EXPECT_EQ(saved.width, 8u);
        EXPECT_EQ(toArgb(saved.format, saved.levels[0]), std::vector<std::uint32_t>(64, 0xff336699));
    }
    // JPEG is lossy, so only the kind of file written is checked.
    ASSERT_EQ(D3DXSaveSurfaceToFileA((temp / "frame.jpeg").c_str(), D3DXIFF_JPG, surface, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(info(fileBytes(temp / "frame.jpeg")).fileFormat, FileFormat::JPG);

    // right and bottom are exclusive, so {2, 1, 5, 3} covers 3 x 2 texels.
    RECT const part = {2, 1, 5, 3};
    ASSERT_EQ(D3DXSaveSurfaceToFileA((temp / "part.png").c_str(), D3DXIFF_PNG, surface, nullptr, &part), D3D_OK);
    ImageInfo const partInfo = info(fileBytes(temp / "part.png"));
    EXPECT_EQ(partInfo.width, 3u);
    EXPECT_EQ(partInfo.height, 2u);
    // A right edge of 9 reaches past the 8-texel width.
    RECT const outside = {0, 0, 9, 8};
    EXPECT_EQ(D3DXSaveSurfaceToFileA((temp / "bad.png").c_str(), D3DXIFF_PNG, surface, nullptr, &outside),
              D3DERR_INVALIDCALL);
    // A missing directory gives the Win32 path-not-found code.
    EXPECT_EQ(D3DXSaveSurfaceToFileA((temp / "no/such/dir/x.png").c_str(), D3DXIFF_PNG, surface, nullptr, nullptr),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));

    // The surface is unbound before the surface and texture references are released.
    device->SetRenderTarget(0, nullptr);
    surface->Release();
    target->Release();
}
