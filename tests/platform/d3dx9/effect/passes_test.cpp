// Techniques and passes: pass counts, validity on the device, states set by
// passes, the frame log and scripted failures.
#include "EffectFixture.h"

#include <cstring>

using namespace fxtest;

namespace {

using PassesTest = EffectTest;

// Builds the source of one technique T with count identical passes. For example, passes(2) gives
// "technique T { pass { ZEnable = true; } pass { ZEnable = true; } }".
std::string passes(int count) {
    std::string source = "technique T {";
    for (int i = 0; i < count; ++i) source += " pass { ZEnable = true; }";
    return source + " }";
}

// The value of the last SetRenderState of a state in the current frame.
bool lastRenderState(D3DRENDERSTATETYPE state, DWORD & value) {
    // Every recorded SetRenderState of the frame is scanned without stopping at the first match,
    // so value ends as the last one set. When nothing matches, value is left untouched, which is
    // why callers check the returned bool first.
    bool found = false;
    for (auto const * call : t::currentFrame().find(t::Op::SetRenderState))
        if (call->args.size() == 2 && call->args[0] == state) {
            value = static_cast<DWORD>(call->args[1]);
            found = true;
        }
    return found;
}

// Three floats per vertex match D3DFVF_XYZ, so sizeof gives the 12-byte stride passed to
// DrawPrimitiveUP.
struct XyzVertex {
    float x, y, z;
};

// Records one DrawPrimitiveUP of a single triangle in the frame log, between BeginScene and
// EndScene. Only the draw's result is checked.
void drawTriangle(IDirect3DDevice9 * device) {
    XyzVertex const v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    device->SetFVF(D3DFVF_XYZ);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(XyzVertex)), D3D_OK);
    device->EndScene();
}

}  // namespace

// For each count, Begin reports that many passes, and the last valid pass index is count - 1. For
// example, count 5 accepts BeginPass(4) and refuses BeginPass(5).
TEST_F(PassesTest, BeginReportsThePassesOfTheCurrentTechnique) {
    for (int count : {1, 2, 3, 5}) {
        Released<ID3DXEffect> effect{create(passes(count))};
        ASSERT_NE(effect.get(), nullptr) << errors;
        UINT reported = 0;
        EXPECT_EQ(effect->Begin(&reported, D3DXFX_DONOTSAVESTATE), D3D_OK);
        EXPECT_EQ(reported, static_cast<UINT>(count));
        // Refusing an out-of-range index opens no pass, so the BeginPass on the last index that
        // follows still succeeds.
        EXPECT_EQ(effect->BeginPass(static_cast<UINT>(count)), D3DERR_INVALIDCALL);
        EXPECT_EQ(effect->BeginPass(static_cast<UINT>(count - 1)), D3D_OK);
        EXPECT_EQ(effect->EndPass(), D3D_OK);
        EXPECT_EQ(effect->End(), D3D_OK);
    }
    // The technique made current decides.
    Released<ID3DXEffect> two{create("technique One { pass {} } technique Three { pass {} pass {} pass {} }")};
    UINT reported = 0;
    EXPECT_EQ(two->SetTechnique("Three"), D3D_OK);
    EXPECT_EQ(two->GetCurrentTechnique(), two->GetTechniqueByName("Three"));
    EXPECT_EQ(two->Begin(&reported, 0), D3D_OK);
    EXPECT_EQ(reported, 3u);
    EXPECT_EQ(two->SetTechnique("One"), D3DERR_INVALIDCALL);   // not while begun
    EXPECT_EQ(two->End(), D3D_OK);
    // After End, an unknown name is still refused, so this refusal comes from the name and not
    // from the begun state.
    EXPECT_EQ(two->SetTechnique("Missing"), D3DERR_INVALIDCALL);
}

// The enforced order is Begin, BeginPass, EndPass, End. Any of the others before Begin fails, a
// second Begin fails, and a second BeginPass while a pass is open fails even for a valid index.
TEST_F(PassesTest, CallsOutOfOrderAreRefused) {
    Released<ID3DXEffect> effect{create(passes(2))};
    UINT count = 0;
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->EndPass(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->CommitChanges(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->Begin(&count, 0), D3D_OK);
    EXPECT_EQ(effect->Begin(&count, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->BeginPass(0), D3D_OK);
    EXPECT_EQ(effect->BeginPass(1), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), D3D_OK);   // also closes the pass
    // End already closed the open pass, so EndPass has nothing left to close and is refused.
    EXPECT_EQ(effect->EndPass(), D3DERR_INVALIDCALL);
}

// The source declares only a parameter and a function. It compiles, but with no technique there is
// no current technique and Begin is refused.
TEST_F(PassesTest, AFileWithoutTechniquesHasNoValidTechnique) {
    Released<ID3DXEffect> effect{create("float4x4 mWorldViewProj;\nfloat4 PS() : COLOR { return 1; }\n")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    // found is preset to a non-null value, so the check below shows that the failed search writes
    // null instead of leaving the output alone.
    D3DXHANDLE found = reinterpret_cast<D3DXHANDLE>(1);
    EXPECT_TRUE(FAILED(effect->FindNextValidTechnique(nullptr, &found)));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(effect->GetCurrentTechnique(), nullptr);
    UINT count = 0;
    EXPECT_EQ(effect->Begin(&count, 0), D3DERR_INVALIDCALL);
}

// FindNextValidTechnique walks the techniques in declaration order, starting after the given
// handle (null means from the start), and skips those the device cannot run.
TEST_F(PassesTest, ValidTechniquesAreThoseTheDeviceRuns) {
    char const * const source = R"(
        float4 VS(float4 p : POSITION) : POSITION { return p; }
        float4 PS() : COLOR { return 1; }
        technique Best { pass { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }
        technique Extended { pass { PixelShader = compile ps_2_a PS(); } }
        technique Common { pass { PixelShader = compile ps_2_0 PS(); } }
        technique Fixed { pass { Lighting = false; } }
    )";
    Released<ID3DXEffect> effect{create(source)};
    ASSERT_NE(effect.get(), nullptr) << errors;
    // The default card has version 2.0 shaders.
    D3DXHANDLE found = nullptr;
    // On the default caps, Best (3.0 shaders) and Extended (ps_2_a) are skipped. The first hit is
    // therefore Common, and the next is Fixed, which uses no shader.
    EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &found), D3D_OK);
    EXPECT_EQ(found, effect->GetTechniqueByName("Common"));
    EXPECT_EQ(effect->FindNextValidTechnique(found, &found), D3D_OK);
    EXPECT_EQ(found, effect->GetTechniqueByName("Fixed"));
    // Fixed is the last technique, so a search starting after it finds nothing and fails.
    EXPECT_TRUE(FAILED(effect->FindNextValidTechnique(found, &found)));
    // ValidateTechnique tells a technique the device cannot run (E_FAIL) apart from an unknown
    // name (D3DERR_INVALIDCALL).
    EXPECT_EQ(effect->ValidateTechnique("Best"), E_FAIL);
    EXPECT_EQ(effect->ValidateTechnique("Fixed"), D3D_OK);
    EXPECT_EQ(effect->ValidateTechnique("Nothing"), D3DERR_INVALIDCALL);
}

// Each case installs its caps on a fresh adapter and creates a device there. It then checks both
// the profile D3DXGetPixelShaderProfile picks and the first technique the device validates.
TEST_F(PassesTest, ThePixelShaderProfileFollowsTheCaps) {
    D3DCAPS9 const base = t::defaultCaps();
    // Copies the default caps and overrides only the shader versions and the PS20Caps fields that
    // separate the 2.x profiles.
    auto with = [&](DWORD ps, DWORD vs, DWORD psCaps, INT temps, INT slots) {
        D3DCAPS9 caps = base;
        caps.PixelShaderVersion = ps;
        caps.VertexShaderVersion = vs;
        caps.PS20Caps.Caps = psCaps;
        caps.PS20Caps.NumTemps = temps;
        caps.PS20Caps.NumInstructionSlots = slots;
        return caps;
    };
    DWORD const allA = D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS | D3DPS20CAPS_PREDICATION |
                       D3DPS20CAPS_NODEPENDENTREADLIMIT | D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT;
    struct Case {
        D3DCAPS9 caps;
        char const * profile;   // null: none
        char const * chosen;   // first valid technique
    } const cases[] = {
        {with(D3DPS_VERSION(3, 0), D3DVS_VERSION(3, 0), 0, 32, 512), "ps_3_0", "Best"},
        {with(D3DPS_VERSION(2, 0), D3DVS_VERSION(2, 0), allA, 22, 512), "ps_2_a", "Extended"},
        {with(D3DPS_VERSION(2, 0), D3DVS_VERSION(2, 0), D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT, 32, 512), "ps_2_b",
         "Wide"},
        {with(D3DPS_VERSION(2, 0), D3DVS_VERSION(2, 0), 0, 12, 96), "ps_2_0", "Common"},
        {with(D3DPS_VERSION(1, 4), D3DVS_VERSION(1, 1), 0, 0, 0), "ps_1_4", "Fixed"},
        {with(D3DPS_VERSION(0, 0), D3DVS_VERSION(0, 0), 0, 0, 0), nullptr, "Fixed"},
    };
    // Techniques run from the highest profile down, so the first valid one is the best the caps
    // allow. Common also needs vs_2_0, so it fails on the 1.4 and 1.1 device. Fixed sets
    // PixelShader = NULL and validates even without shader support.
    char const * const source = R"(
        float4 VS(float4 p : POSITION) : POSITION { return p; }
        float4 PS() : COLOR { return 1; }
        technique Best { pass { PixelShader = compile ps_3_0 PS(); } }
        technique Extended { pass { PixelShader = compile ps_2_a PS(); } }
        technique Wide { pass { PixelShader = compile ps_2_b PS(); } }
        technique Common { pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
        technique Fixed { pass { PixelShader = NULL; } }
    )";
    // Adapters are replaced before Direct3DCreate9 in each iteration, so the new object and its
    // device see only this case's caps.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.profile ? c.profile : "none");
        auto adapter = t::defaultAdapter();
        adapter.devices[0].caps = c.caps;
        t::setAdapters({adapter});
        IDirect3D9 * d3d9 = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = d3dtest::windowedParameters();
        IDirect3DDevice9 * other = nullptr;
        ASSERT_EQ(d3d9->CreateDevice(0, D3DDEVTYPE_HAL, d3dtest::fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &pp, &other),
                  D3D_OK);
        // Pixel shader version 0.0 must yield a null profile, which the else branch checks.
        LPCSTR profile = D3DXGetPixelShaderProfile(other);
        if (c.profile) EXPECT_STREQ(profile, c.profile);
        else EXPECT_EQ(profile, nullptr);

        ID3DXEffect * effect = nullptr;
        ASSERT_EQ(D3DXCreateEffect(other, source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0, nullptr,
                                   &effect, nullptr),
                  D3D_OK);
        D3DXHANDLE found = nullptr;
        EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &found), D3D_OK);
        EXPECT_EQ(found, effect->GetTechniqueByName(c.chosen));
        // The effect is released before the device, so the device's count can reach the 0 the
        // check expects. The D3D object is released last.
        effect->Release();
        EXPECT_EQ(other->Release(), 0u);
        d3d9->Release();
    }
}

// kMeshEffect's pass 0 is expected to turn blending on with source alpha and inverse source alpha,
// and to turn depth writes off. Its pass 1 turns depth writes back on and sets both shaders.
TEST_F(PassesTest, PassesSetTheirStatesAndCommitFollowsParameters) {
    Released<ID3DXEffect> effect{create(kMeshEffect)};
    ASSERT_NE(effect.get(), nullptr) << errors;
    UINT count = 0;
    ASSERT_EQ(effect->Begin(&count, D3DXFX_DONOTSAVESTATE), D3D_OK);
    // Clearing the log after Begin leaves only what BeginPass sends, so lastRenderState sees the
    // pass's own states.
    t::clearFrameLog();
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    DWORD value = 0;
    EXPECT_TRUE(lastRenderState(D3DRS_ALPHABLENDENABLE, value));
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    EXPECT_TRUE(lastRenderState(D3DRS_SRCBLEND, value));
    EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_TRUE(lastRenderState(D3DRS_DESTBLEND, value));
    EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_TRUE(lastRenderState(D3DRS_ZWRITEENABLE, value));
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));

    // A parameter set inside the pass reaches the device with CommitChanges.
    effect->SetBool("bAlphaBlend", FALSE);
    // Clearing after SetBool isolates what CommitChanges sends. ALPHABLENDENABLE follows
    // bAlphaBlend, while SRCBLEND, a constant in the pass, is not sent again.
    t::clearFrameLog();
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    EXPECT_TRUE(lastRenderState(D3DRS_ALPHABLENDENABLE, value));
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    EXPECT_FALSE(lastRenderState(D3DRS_SRCBLEND, value));   // constants are not set again
    effect->EndPass();

    // The restore pass puts states back and unbinds the shaders.
    t::clearFrameLog();
    ASSERT_EQ(effect->BeginPass(1), D3D_OK);
    EXPECT_TRUE(lastRenderState(D3DRS_ZWRITEENABLE, value));
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    // BeginPass(1) must record exactly one SetVertexShader and one SetPixelShader.
    EXPECT_EQ(t::currentFrame().count(t::Op::SetVertexShader), 1u);
    EXPECT_EQ(t::currentFrame().count(t::Op::SetPixelShader), 1u);
    effect->EndPass();
    effect->End();
}

// One pass binds the sampler at index 1 and the texture at index 2, both fed by tDetail. It also
// sets stage states, a world transform and a colour write mask, and each is read back from the
// device after BeginPass.
TEST_F(PassesTest, SamplersTexturesAndTransformsReachTheirStages) {
    Released<ID3DXEffect> effect{create(R"(
        texture tDetail;
        float4x4 mWorld;
        sampler sDetail = sampler_state { Texture = (tDetail); MagFilter = Point; AddressV = D3DTADDRESS_MIRROR; };
        technique T { pass {
            Sampler[1] = <sDetail>;
            Texture[2] = <tDetail>;
            ColorOp[0] = Modulate; ColorArg1[0] = Texture | Complement;
            WorldTransform[0] = <mWorld>;
            ColorWriteEnable = Red | Alpha;
        } pass {} }
    )")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    IDirect3DTexture9 * texture = nullptr;
    // The test owns this single-level 4x4 texture, and its count must reach 0 at the end.
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    effect->SetTexture("tDetail", texture);
    // A scale of 2 with translation (1,2,3) in the last row is not symmetric, so a transposed or
    // partial copy would fail the comparison.
    D3DXMATRIX world(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1);
    effect->SetMatrix("mWorld", &world);
    UINT count = 0;
    ASSERT_EQ(effect->Begin(&count, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);

    IDirect3DBaseTexture9 * bound = nullptr;
    // Stage 1 (through the sampler) and stage 2 (through Texture[2]) must both hold the test's
    // texture. GetTexture adds a reference, which is released at once.
    for (DWORD stage : {1u, 2u}) {
        EXPECT_EQ(device->GetTexture(stage, &bound), D3D_OK);
        EXPECT_EQ(bound, texture) << stage;
        if (bound) bound->Release();
    }
    DWORD value = 0;
    device->GetSamplerState(1, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    device->GetSamplerState(1, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_MIRROR));
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    device->GetTextureStageState(0, D3DTSS_COLORARG1, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTA_TEXTURE | D3DTA_COMPLEMENT));
    device->GetRenderState(D3DRS_COLORWRITEENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA));
    D3DMATRIX set{};
    device->GetTransform(D3DTS_WORLD, &set);
    EXPECT_EQ(D3DXMATRIX(set), world);

    effect->EndPass();
    effect->End();
    // Unbinding both stages and clearing the parameter drops the other references, so the final
    // Release is expected to return 0.
    device->SetTexture(1, nullptr);
    device->SetTexture(2, nullptr);
    effect->SetTexture("tDetail", nullptr);
    EXPECT_EQ(texture->Release(), 0u);
}

// Each case sets SRCBLEND to ONE, and the pass changes it to SRCALPHA. After End it is ONE again
// unless D3DXFX_DONOTSAVESTATE was given. Flags that skip only shader and sampler saving still
// restore render states.
TEST_F(PassesTest, EndPutsBackWhatBeginSavedUnlessToldNotTo) {
    Released<ID3DXEffect> effect{create(kMeshEffect)};
    ASSERT_NE(effect.get(), nullptr) << errors;
    struct Case {
        DWORD flags;
        DWORD blendAfterEnd;
    } const cases[] = {
        {0, D3DBLEND_ONE},
        {D3DXFX_DONOTSAVESHADERSTATE | D3DXFX_DONOTSAVESAMPLERSTATE, D3DBLEND_ONE},
        {D3DXFX_DONOTSAVESTATE, D3DBLEND_SRCALPHA},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.flags);
        // Resetting in each iteration keeps cases independent, since the DONOTSAVESTATE case
        // leaves SRCALPHA behind.
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        UINT count = 0;
        ASSERT_EQ(effect->Begin(&count, c.flags), D3D_OK);
        ASSERT_EQ(effect->BeginPass(0), D3D_OK);
        DWORD value = 0;
        device->GetRenderState(D3DRS_SRCBLEND, &value);
        EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_SRCALPHA));
        effect->EndPass();
        ASSERT_EQ(effect->End(), D3D_OK);
        device->GetRenderState(D3DRS_SRCBLEND, &value);
        EXPECT_EQ(value, c.blendAfterEnd);
    }
}

// Clearing a shader is a change like any other: End gives the device the
// shader it had before Begin.
TEST_F(PassesTest, EndPutsBackAShaderThatAPassClearedWithNull) {
    // The shaders of kMeshEffect's pass Main 0 are created on the device, so the test owns real
    // shader objects to bind before Begin.
    Released<ID3DXEffect> mesh{create(kMeshEffect)};
    ASSERT_NE(mesh.get(), nullptr) << errors;
    D3DXPASS_DESC draw{};
    ASSERT_EQ(mesh->GetPassDesc(mesh->GetPass("Main", 0), &draw), D3D_OK);
    Released<IDirect3DVertexShader9> vertex{nullptr};
    Released<IDirect3DPixelShader9> pixel{nullptr};
    ASSERT_EQ(device->CreateVertexShader(draw.pVertexShaderFunction, &vertex.object), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(draw.pPixelShaderFunction, &pixel.object), D3D_OK);

    // The shaders on the device, released at once: the test holds its own references.
    auto bound = [&](IDirect3DVertexShader9 *& v, IDirect3DPixelShader9 *& p) {
        // Get adds a reference. Releasing it at once keeps counts balanced, and the raw pointers
        // still compare against the test's own objects, which keep them alive.
        device->GetVertexShader(&v);
        device->GetPixelShader(&p);
        if (v) v->Release();
        if (p) p->Release();
    };
    struct Case {
        char const * source;
        bool clearsVertex;
    } const cases[] = {
        {"technique T { pass { VertexShader = NULL; } }", true},
        {"technique T { pass { PixelShader = NULL; } }", false},
    };
    // Each case binds both test shaders, then runs a pass that clears one of them. During the pass
    // only that one is null, and after End (flags 0) both are back.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.source);
        Released<ID3DXEffect> effect{create(c.source)};
        ASSERT_NE(effect.get(), nullptr) << errors;
        device->SetVertexShader(vertex.get());
        device->SetPixelShader(pixel.get());
        UINT count = 0;
        ASSERT_EQ(effect->Begin(&count, 0), D3D_OK);
        ASSERT_EQ(effect->BeginPass(0), D3D_OK);
        IDirect3DVertexShader9 * v = nullptr;
        IDirect3DPixelShader9 * p = nullptr;
        bound(v, p);
        EXPECT_EQ(v, c.clearsVertex ? nullptr : vertex.get());
        EXPECT_EQ(p, c.clearsVertex ? pixel.get() : nullptr);
        effect->EndPass();
        ASSERT_EQ(effect->End(), D3D_OK);
        bound(v, p);
        EXPECT_EQ(v, vertex.get());
        EXPECT_EQ(p, pixel.get());
    }
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
}

// The pass sets COLOROP on stages 0, 1 and 3 and COLORARG1 on stage 2. End must therefore restore
// each touched stage, not only stage 0.
TEST_F(PassesTest, EndPutsBackTheTextureStageStatesOfEveryStage) {
    Released<ID3DXEffect> effect{create(R"(
        technique T { pass {
            ColorOp[0] = Modulate; ColorOp[1] = Modulate; ColorOp[3] = Modulate;
            ColorArg1[2] = Texture | Complement;
        } }
    )")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    struct Earlier {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } const earlier[] = {
        {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
        {1, D3DTSS_COLOROP, D3DTOP_ADD},
        {2, D3DTSS_COLORARG1, D3DTA_DIFFUSE},
        {3, D3DTSS_COLOROP, D3DTOP_SUBTRACT},
    };
    // These values are set before Begin, so Begin with flags 0 saves them.
    for (Earlier const & e : earlier) device->SetTextureStageState(e.stage, e.type, e.value);
    UINT count = 0;
    ASSERT_EQ(effect->Begin(&count, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    DWORD value = 0;
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    device->GetTextureStageState(2, D3DTSS_COLORARG1, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTA_TEXTURE | D3DTA_COMPLEMENT));
    effect->EndPass();
    ASSERT_EQ(effect->End(), D3D_OK);
    for (Earlier const & e : earlier) {
        device->GetTextureStageState(e.stage, e.type, &value);
        EXPECT_EQ(value, e.value) << "stage " << e.stage << ", state " << e.type;
    }
}

// Each draw record carries a snapshot of the effect, technique, pass and parameter values that
// reached the device.
TEST_F(PassesTest, DrawsRecordTheParametersOfTheOpenPass) {
    Released<ID3DXEffect> effect{create(kMeshEffect)};
    ASSERT_NE(effect.get(), nullptr) << errors;
    UINT count = 0;
    effect->SetFloat("fade", 0.75f);
    ASSERT_EQ(effect->Begin(&count, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // Draw 1 sees fade at 0.75, and draw 2 sees it too. Draw 3, after CommitChanges, sees 0.25.
    // Draw 4, after EndPass, carries no snapshot.
    drawTriangle(device);
    // Set without CommitChanges: the device does not see it yet.
    effect->SetFloat("fade", 0.25f);
    drawTriangle(device);
    effect->CommitChanges();
    drawTriangle(device);
    effect->EndPass();
    drawTriangle(device);
    effect->End();

    auto draws = t::currentFrame().find(t::Op::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 4u);
    float const expected[] = {0.75f, 0.75f, 0.25f};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto const & snapshot = draws[i]->draw->effect;
        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(snapshot->effect, static_cast<void const *>(effect.get()));
        EXPECT_EQ(snapshot->technique, "Main");
        EXPECT_EQ(snapshot->pass, 0u);
        auto const * fade = snapshot->find("fade");
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->as<float>(), expected[i]);
        auto const * wvp = snapshot->find("mWorldViewProj");
        ASSERT_NE(wvp, nullptr);
        EXPECT_EQ(wvp->semantic, "WORLDVIEWPROJECTION");
        // 64 bytes are the 16 floats of a 4x4 matrix.
        EXPECT_EQ(wvp->bytes.size(), 64u);
    }
    EXPECT_EQ(draws[3]->draw->effect, nullptr);
}

// A failed scripted call must leave the effect's state as it was.
TEST_F(PassesTest, ScriptedFailuresChangeNothing) {
    Released<ID3DXEffect> effect{create(passes(2))};
    UINT count = 0;
    // As exercised below, failEffectCall with no extra arguments fails the next call once. With
    // (1, 1), BeginPass(0) passes and the following BeginPass fails. With 2, End fails twice
    // before succeeding.
    fx::failEffectCall(fx::EffectCall::Begin, E_OUTOFMEMORY);
    EXPECT_EQ(effect->Begin(&count, 0), E_OUTOFMEMORY);
    // Begin succeeding right away shows that the failed Begin left the effect not begun.
    EXPECT_EQ(effect->Begin(&count, 0), D3D_OK);   // not begun by the failed call
    fx::failEffectCall(fx::EffectCall::BeginPass, D3DERR_INVALIDCALL, 1, 1);
    EXPECT_EQ(effect->BeginPass(0), D3D_OK);
    EXPECT_EQ(effect->EndPass(), D3D_OK);
    EXPECT_EQ(effect->BeginPass(1), D3DERR_INVALIDCALL);
    fx::failEffectCall(fx::EffectCall::End, E_FAIL, 2);
    EXPECT_EQ(effect->End(), E_FAIL);
    EXPECT_EQ(effect->End(), E_FAIL);
    // Both failed Ends left the effect begun, so the third End still has something to close.
    EXPECT_EQ(effect->End(), D3D_OK);

    fx::failEffectCall(fx::EffectCall::CreateEffect, E_OUTOFMEMORY);
    // create returns null and leaves the scripted HRESULT in lastResult.
    EXPECT_EQ(create(passes(2)), nullptr);
    EXPECT_EQ(lastResult, E_OUTOFMEMORY);
    fx::failEffectCall(fx::EffectCall::CreateEffectPool, E_OUTOFMEMORY);
    // pool is preset to a non-null value, so the check shows the failed call writes null.
    ID3DXEffectPool * pool = reinterpret_cast<ID3DXEffectPool *>(1);
    EXPECT_EQ(D3DXCreateEffectPool(&pool), E_OUTOFMEMORY);
    EXPECT_EQ(pool, nullptr);
}

// GetDevice hands back the effect's device with an added reference, released right away.
TEST_F(PassesTest, TheEffectHoldsItsDevice) {
    Released<ID3DXEffect> effect{create(passes(2))};
    IDirect3DDevice9 * got = nullptr;
    EXPECT_EQ(effect->GetDevice(&got), D3D_OK);
    EXPECT_EQ(got, device);
    got->Release();
    EXPECT_EQ(effect->OnLostDevice(), D3D_OK);
    EXPECT_EQ(effect->OnResetDevice(), D3D_OK);
    // AddRef followed by Release returning 2 shows that two references remain, the test's and the
    // effect's, even after the lost and reset calls.
    device->AddRef();
    EXPECT_EQ(device->Release(), 2u);   // the test's and the effect's
}

// On a device with version 3.0 shaders, a pass pairing a 3.0 shader with one
// of another version is not valid, whichever is the 3.0 one.
TEST_F(PassesTest, AVersionThreeShaderPairsOnlyWithVersionThree) {
    // Builds a separate device whose caps report 3.0 vertex and pixel shaders.
    auto adapter = t::defaultAdapter();
    adapter.devices[0].caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    adapter.devices[0].caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    t::setAdapters({adapter});
    IDirect3D9 * d3d9 = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = d3dtest::windowedParameters();
    IDirect3DDevice9 * three = nullptr;
    ASSERT_EQ(d3d9->CreateDevice(0, D3DDEVTYPE_HAL, d3dtest::fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                 &three),
              D3D_OK);
    char const * const source = R"(
        float4 VS(float4 p : POSITION) : POSITION { return p; }
        float4 PS() : COLOR { return 1; }
        VertexShader vs3 = compile vs_3_0 VS();
        technique PixelThree { pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_3_0 PS(); } }
        technique VertexThree { pass { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_2_0 PS(); } }
        technique ThroughParameter { pass { VertexShader = <vs3>; PixelShader = compile ps_2_b PS(); } }
        technique SecondPass { pass { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); }
                               pass { VertexShader = compile vs_1_1 VS(); PixelShader = compile ps_3_0 PS(); } }
        technique BothThree { pass { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }
        technique BothTwo { pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
        technique PixelAlone { pass { PixelShader = compile ps_3_0 PS(); } }
        technique ThreeThenNull { pass { VertexShader = compile vs_3_0 VS(); PixelShader = NULL; } }
    )";
    ID3DXEffect * effect = nullptr;
    ID3DXBuffer * errors = nullptr;
    ASSERT_EQ(D3DXCreateEffect(three, source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0, nullptr,
                               &effect, &errors),
              D3D_OK)
        << (errors ? static_cast<char const *>(errors->GetBufferPointer()) : "");
    // Each refused technique pairs a 3.0 shader with one of another version. ThroughParameter does
    // so through the vs3 parameter. In SecondPass only the second pass (vs_1_1 with ps_3_0)
    // mismatches, so every pass is checked, not just the first.
    for (char const * refused : {"PixelThree", "VertexThree", "ThroughParameter", "SecondPass"})
        EXPECT_EQ(effect->ValidateTechnique(refused), E_FAIL) << refused;
    // Valid techniques either match versions, use a lone 3.0 pixel shader, or pair a 3.0 vertex
    // shader with PixelShader = NULL. So an absent or null shader does not count as a mismatch.
    for (char const * valid : {"BothThree", "BothTwo", "PixelAlone", "ThreeThenNull"})
        EXPECT_EQ(effect->ValidateTechnique(valid), D3D_OK) << valid;
    D3DXHANDLE found = nullptr;
    // BothThree is the first technique in declaration order that validates.
    EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &found), D3D_OK);
    EXPECT_EQ(found, effect->GetTechniqueByName("BothThree"));
    // The effect goes first so that the device and then the D3D object can each be released to 0.
    effect->Release();
    EXPECT_EQ(three->Release(), 0u);
    EXPECT_EQ(d3d9->Release(), 0u);
}
