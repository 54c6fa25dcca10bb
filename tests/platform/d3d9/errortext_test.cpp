/*
 * Pins the DirectX error-text helpers and format arithmetic. DXGetErrorString9A and
 * DXGetErrorDescription9A must name and describe a set of Direct3D, DirectSound, D3DX and Win32
 * results and fall back for an unknown code, the Direct3D result constants must hold fixed values,
 * and D3DXGetFVFVertexSize must add up each format's parts.
 */
#include <d3dx9.h>
#include <dxerr9.h>
#include <gtest/gtest.h>

#include <string>

TEST(ErrorText, ResultCodesHaveTheirNamesAndADescription) {
    struct Case {
        HRESULT hr;
        char const * name;
    } cases[] = {
        {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
        {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
        {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
        {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
        {D3DOK_NOAUTOGEN, "D3DOK_NOAUTOGEN"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {static_cast<HRESULT>(0x88780096u), "DSERR_BUFFERLOST"},
        {D3DXFERR_BADFILETYPE, "D3DXFERR_BADFILETYPE"},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "ERROR_FILE_NOT_FOUND"},
        {S_OK, "S_OK"},
    };
    for (auto const & c : cases) {
        EXPECT_STREQ(DXGetErrorString9A(c.hr), c.name);
        // A description only has to be longer than five characters; the name must match exactly.
        EXPECT_GT(std::string(DXGetErrorDescription9A(c.hr)).size(), 5u) << c.name;
    }
    // A code with no entry gets the fallback strings.
    EXPECT_STREQ(DXGetErrorString9(0x12345678), "Unknown");
    EXPECT_STREQ(DXGetErrorDescription9(0x12345678), "n/a");
}

TEST(ErrorText, DirectXCodesHaveTheirDocumentedValues) {
    EXPECT_EQ(static_cast<uint32_t>(D3DERR_DEVICELOST), 0x88760868u);
    EXPECT_EQ(static_cast<uint32_t>(D3DERR_DEVICENOTRESET), 0x88760869u);
    EXPECT_EQ(static_cast<uint32_t>(D3DERR_INVALIDCALL), 0x8876086Cu);
    EXPECT_EQ(static_cast<uint32_t>(D3DERR_NOTAVAILABLE), 0x8876086Au);
    EXPECT_EQ(static_cast<uint32_t>(D3DERR_OUTOFVIDEOMEMORY), 0x8876017Cu);
    EXPECT_EQ(static_cast<uint32_t>(D3DERR_DRIVERINTERNALERROR), 0x88760827u);
    // FAILED and SUCCEEDED test only the sign bit, so D3DOK_NOAUTOGEN counts as success although
    // it is not S_OK.
    EXPECT_TRUE(FAILED(D3DERR_DEVICELOST));
    EXPECT_TRUE(SUCCEEDED(D3DOK_NOAUTOGEN));
}

// Parts add up: XYZ 12 bytes, XYZW 16, normal 12, diffuse, specular and point size 4 each, two
// floats per default texture set. XYZB4 with LASTBETA_UBYTE4 is 28 bytes, the normal makes 40 and
// one texture set 48.
TEST(FvfVertexSize, SizesFollowTheFormatBits) {
    struct Case {
        DWORD fvf;
        UINT size;
    } cases[] = {
        {0x42, 16},    // position, diffuse
        {0x142, 24},   // position, diffuse, one texture coordinate
        {0x144, 28},   // transformed position, diffuse, one texture coordinate
        {0x242, 32},   // position, diffuse, two texture coordinates
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32},
        {D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1, 48},
        {D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(0) | D3DFVF_TEXCOORDSIZE1(1), 28},
        {D3DFVF_XYZW | D3DFVF_PSIZE | D3DFVF_SPECULAR, 24},
        {0, 0},
    };
    // The FVF is printed in hex when a size is wrong.
    for (auto const & c : cases) EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}
