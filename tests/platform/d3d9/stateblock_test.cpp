/*
 * Checks a Direct3D 9 device's state handling: the defaults a new device starts with, state blocks
 * that hold all state, only pixel state or only vertex state, blocks recorded between
 * BeginStateBlock and EndStateBlock, and the register range checks on float shader constants. Each
 * test sets state on the fixture's device, makes or applies a block, and reads the state back
 * through the Get calls. Apply writes a block's stored values over the device, and Capture
 * refreshes the stored values from the device. The tests therefore interleave Set, Capture and
 * Apply in a fixed order so the effect of each call can be told apart.
 */
#include "support/device_fixture.h"

using namespace d3dtest;

using StateBlockTest = DeviceTest;

namespace {
// Reads one render state and also checks that the Get call succeeded. The variable starts at
// 0xDEAD, so a call that writes nothing leaves a value that matches none of the expected ones.
DWORD renderState(IDirect3DDevice9 * device, D3DRENDERSTATETYPE state) {
    DWORD value = 0xDEAD;
    EXPECT_EQ(device->GetRenderState(state, &value), D3D_OK);
    return value;
}
}  // namespace

// Compares a fresh device against a table of render-state defaults, then spot-checks one
// texture-stage, sampler and transform default each.
TEST_F(StateBlockTest, DevicesStartWithTheDocumentedDefaults) {
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},   // the device has a depth buffer
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_COLORWRITEENABLE, 0x0F},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_FOGEND, 0x3F800000},   // 1.0f
    };
    // The state enum is streamed into the failure message so a failing row can be identified.
    for (auto const & c : cases) EXPECT_EQ(renderState(device, c.state), c.value) << c.state;
    DWORD value = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    // Stage 0 defaults to modulate, but stage 1 defaults to disable.
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
    // A stage's texture-coordinate index defaults to its own stage number, so stage 3 reads 3.
    device->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 3u);
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    // Index 16 is past the pixel samplers and is refused, while the vertex-texture sampler,
    // numbered above that range, is accepted.
    EXPECT_EQ(device->GetSamplerState(16, D3DSAMP_MINFILTER, &value), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MINFILTER, &value), D3D_OK);
    // The world transform starts as identity: 1 on the diagonal and 0 in the translation row.
    D3DMATRIX world;
    device->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world._11, 1.0f);
    EXPECT_EQ(world._41, 0.0f);
}

TEST_F(StateBlockTest, CapturedBlockRestoresEveryStateIncludingBindings) {
    IDirect3DTexture9 * texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    device->SetTexture(2, texture);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetSamplerState(2, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    D3DMATRIX view{};
    view._11 = view._22 = view._33 = view._44 = 2.0f;
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);

    IDirect3DStateBlock9 * saved = nullptr;
    // D3DSBT_ALL takes the current values when it is created, including the texture bound to stage
    // 2.
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &saved), D3D_OK);

    device->SetTexture(2, nullptr);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetSamplerState(2, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetFVF(D3DFVF_XYZRHW);
    EXPECT_EQ(texture->Release(), 0u);   // only the state block holds it now

    // Apply restores every value changed above, including the stage-2 texture binding checked at
    // the end.
    ASSERT_EQ(saved->Apply(), D3D_OK);
    EXPECT_EQ(renderState(device, D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    DWORD value = 0;
    device->GetSamplerState(2, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
    D3DMATRIX got;
    device->GetTransform(D3DTS_VIEW, &got);
    EXPECT_EQ(got._11, 2.0f);
    device->GetFVF(&value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    IDirect3DBaseTexture9 * bound = nullptr;
    device->GetTexture(2, &bound);
    EXPECT_EQ(bound, static_cast<IDirect3DBaseTexture9 *>(texture));
    // GetTexture hands out a counted reference, so it is released here to keep the count balanced.
    bound->Release();

    // Capture takes the current values into the block.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // After Capture the block's stored CULLMODE is CW rather than the NONE it was created with,
    // which is why Apply below yields CW.
    ASSERT_EQ(saved->Capture(), D3D_OK);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    saved->Apply();
    EXPECT_EQ(renderState(device, D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    // The block's last reference is dropped, and stage 2 is then unbound so no texture stays set
    // on the fixture's device.
    EXPECT_EQ(saved->Release(), 0u);
    device->SetTexture(2, nullptr);
}

// Both blocks are made before any change, so they hold the defaults. Alpha blending is pixel state
// and lighting is vertex state.
TEST_F(StateBlockTest, PixelAndVertexBlocksHoldTheirOwnHalves) {
    IDirect3DStateBlock9 * pixel = nullptr;
    IDirect3DStateBlock9 * vertex = nullptr;
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_VERTEXSTATE, &vertex), D3D_OK);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);   // pixel state
    device->SetRenderState(D3DRS_LIGHTING, FALSE);           // vertex state
    // The pixel block resets blending to FALSE and leaves lighting at the FALSE just set.
    pixel->Apply();
    EXPECT_EQ(renderState(device, D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(renderState(device, D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    vertex->Apply();
    EXPECT_EQ(renderState(device, D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
    pixel->Release();
    vertex->Release();
    // An out-of-range block type is refused.
    EXPECT_EQ(device->CreateStateBlock(static_cast<D3DSTATEBLOCKTYPE>(7), &pixel), D3DERR_INVALIDCALL);
}

TEST_F(StateBlockTest, RecordedBlockHoldsOnlyWhatWasSetAndLeavesTheDeviceAlone) {
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    // Recording cannot be nested.
    EXPECT_EQ(device->BeginStateBlock(), D3DERR_INVALIDCALL);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // While recording the device keeps its state, and blocks cannot be made or applied.
    EXPECT_EQ(renderState(device, D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));
    IDirect3DStateBlock9 * other = nullptr;
    // While recording is open, CreateStateBlock is refused, so `other` stays null.
    EXPECT_EQ(device->CreateStateBlock(D3DSBT_ALL, &other), D3DERR_INVALIDCALL);
    IDirect3DStateBlock9 * recorded = nullptr;
    ASSERT_EQ(device->EndStateBlock(&recorded), D3D_OK);
    ASSERT_NE(recorded, nullptr);
    // With no recording open, EndStateBlock fails.
    EXPECT_EQ(device->EndStateBlock(&other), D3DERR_INVALIDCALL);

    // CULLMODE is set after recording ended and was never set while recording, so Apply must leave
    // NONE in place.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(recorded->Apply(), D3D_OK);
    EXPECT_EQ(renderState(device, D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_FALSE));
    EXPECT_EQ(renderState(device, D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));   // not in the block
    DWORD op = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, static_cast<DWORD>(D3DTOP_SELECTARG2));

    // Capture refreshes only the recorded states: the pattern of a saved-state block.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    recorded->Capture();
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    recorded->Apply();
    EXPECT_EQ(renderState(device, D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));
    EXPECT_EQ(recorded->Release(), 0u);
}

// Runs the same checks for vertex constants (256 registers) and pixel constants (224 registers)
// through member-function pointers. The checks cover writes and reads at the top of the range,
// calls that reach past it, a null array, the frame log, and a recorded block that holds only one
// register.
TEST_F(StateBlockTest, ShaderConstantsStayWithinTheirRegistersAndBlocksRecordThem) {
    struct Case {
        char const * kind;
        HRESULT (IDirect3DDevice9::*set)(UINT, const float *, UINT);
        HRESULT (IDirect3DDevice9::*get)(UINT, float *, UINT);
        UINT registers;
        t::Op op;
    } const cases[] = {
        {"vertex", &IDirect3DDevice9::SetVertexShaderConstantF, &IDirect3DDevice9::GetVertexShaderConstantF, 256,
         t::Op::SetVertexShaderConstantF},
        {"pixel", &IDirect3DDevice9::SetPixelShaderConstantF, &IDirect3DDevice9::GetPixelShaderConstantF, 224,
         t::Op::SetPixelShaderConstantF},
    };
    float const values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto const & c : cases) {
        SCOPED_TRACE(c.kind);
        IDirect3DDevice9 & d = *device;
        float read[8] = {};
        // Each register holds four floats, so a count of 2 at count-2 fills the last two registers
        // with all eight values, and read[7] is the last float of the last register.
        EXPECT_EQ((d.*c.set)(c.registers - 2, values, 2), D3D_OK);
        EXPECT_EQ((d.*c.get)(c.registers - 2, read, 2), D3D_OK);
        EXPECT_EQ(read[7], 8.0f);
        // Starting at count-1, a two-register write would reach register count, one past the end.
        // For vertex constants that is registers 255 and 256.
        EXPECT_EQ((d.*c.set)(c.registers - 1, values, 2), D3DERR_INVALIDCALL);
        EXPECT_EQ((d.*c.get)(c.registers, read, 1), D3DERR_INVALIDCALL);
        EXPECT_EQ((d.*c.set)(0, nullptr, 1), D3DERR_INVALIDCALL);
        // The log holds one entry per Set call above, the two refused ones included. The first
        // entry carries all eight floats written.
        auto logged = t::currentFrame().find(c.op);
        ASSERT_EQ(logged.size(), 3u);
        EXPECT_EQ(logged[0]->values, std::vector<float>(values, values + 8));

        // A recorded block holds the registers set while recording, and nothing else.
        float const zero[4] = {};
        // Register 3 is set only while recording, so the device's own register 3 still reads 0
        // until Apply.
        ASSERT_EQ(d.BeginStateBlock(), D3D_OK);
        (d.*c.set)(3, values, 1);
        IDirect3DStateBlock9 * block = nullptr;
        ASSERT_EQ(d.EndStateBlock(&block), D3D_OK);
        EXPECT_EQ((d.*c.get)(3, read, 1), D3D_OK);
        EXPECT_EQ(read[0], 0.0f) << "recording leaves the device alone";
        (d.*c.set)(c.registers - 2, zero, 1);
        block->Apply();
        (d.*c.get)(3, read, 1);
        EXPECT_EQ(read[0], 1.0f);
        (d.*c.get)(c.registers - 2, read, 1);
        EXPECT_EQ(read[0], 0.0f);
        block->Release();
    }
}
