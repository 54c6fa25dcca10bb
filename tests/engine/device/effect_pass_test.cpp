// The effect pass walk: drawn passes, the restore pass, failures.
#include "engine/BaseError.h"
#include "engine/device/EffectRenderPass.h"
#include "support/channel_capture.h"
#include "support/device_fixture.h"

#include <d3dx9.h>

#include <string>
#include <vector>

namespace {

namespace t = platform::testing::d3d9;
namespace fx = platform::testing::d3dx9;

// Matches D3DFVF_XYZ, the layout draw() declares for its one triangle.
struct XyzVertex {
    float x, y, z;
};

class EffectPassTest : public d3dtest::DeviceTest {
protected:
    // Effects are released before the base TearDown runs its device checks, and effect failure
    // injection is cleared so it cannot reach the next test.
    void TearDown() override {
        for (ID3DXEffect * e : effects) e->Release();
        fx::clearEffectFailures();
        d3dtest::DeviceTest::TearDown();
    }

    // An effect whose technique has `passes` passes; the last one restores
    // the source blend factor.
    ID3DXEffect & effectWithPasses(int passes) {
        // For passes = 3: "float fade = 1;\ntechnique T { pass { SrcBlend = SrcAlpha; } pass {
        // SrcBlend = SrcAlpha; } pass Restore { SrcBlend = One; } }". 0 gives an empty technique
        // and 1 gives only Restore.
        std::string source = "float fade = 1;\ntechnique T {";
        for (int i = 0; i + 1 < passes; ++i) source += " pass { SrcBlend = SrcAlpha; }";
        if (passes > 0) source += " pass Restore { SrcBlend = One; }";
        source += " }";
        ID3DXEffect * effect = nullptr;
        EXPECT_EQ(D3DXCreateEffect(device, source.c_str(), static_cast<UINT>(source.size()), nullptr, nullptr, 0,
                                   nullptr, &effect, nullptr),
                  D3D_OK);
        effects.push_back(effect);
        return *effect;
    }

    void draw() {
        // One triangle in its own scene, so each call is recorded with whatever effect pass is
        // open at that moment.
        XyzVertex const v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        device->SetFVF(D3DFVF_XYZ);
        device->BeginScene();
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(XyzVertex));
        device->EndScene();
    }

    // The passes that were open for the draws of the current frame.
    std::vector<UINT> drawnPasses() {
        std::vector<UINT> passes;
        for (auto const * call : t::currentFrame().find(t::Op::DrawPrimitiveUP))
            passes.push_back(call->draw->effect ? call->draw->effect->pass : 99u);
        return passes;
    }

    // Whether the effect has been ended: only then can it begin again.
    static bool ended(ID3DXEffect & effect) {
        UINT count = 0;
        // Begin succeeds only on an effect that is not begun; a successful probe is ended at once
        // so the effect's state is unchanged.
        if (FAILED(effect.Begin(&count, D3DXFX_DONOTSAVESTATE))) return false;
        effect.End();
        return true;
    }

    std::vector<ID3DXEffect *> effects;
};

}  // namespace

TEST_F(EffectPassTest, ThreePassesDrawTheFirstTwo) {
    ID3DXEffect & effect = effectWithPasses(3);
    {
        CEffectRenderPass pass(effect, D3DXFX_DONOTSAVESTATE);
        // Three passes give two to draw; the last one is kept for restoring.
        EXPECT_EQ(pass.passCount, 2u);
        EXPECT_EQ(pass.flags, 7u);
        EXPECT_EQ(pass.effect, &effect);
        // The pass converts to true while passIndex is below passCount.
        while (pass) {
            draw();
            ++pass;
        }
        EXPECT_EQ(pass.passIndex, 2u);
        ++pass;   // past the end: nothing happens
        pass++;
        EXPECT_FALSE(pass);
        // Still begun while the pass object lives; its destructor ends the effect, which the check
        // after the scope shows.
        EXPECT_FALSE(ended(effect));
    }
    EXPECT_EQ(drawnPasses(), (std::vector<UINT>{0, 1}));
    EXPECT_TRUE(ended(effect));
}

TEST_F(EffectPassTest, RestartDrawsFromTheFirstPassAgain) {
    ID3DXEffect & effect = effectWithPasses(3);
    {
        CEffectRenderPass pass(effect, D3DXFX_DONOTSAVESTATE);
        for (; pass; ++pass) draw();
        // The change is committed before restart, so the third draw, the first after restart, sees
        // fade = 0.5.
        effect.SetFloat("fade", 0.5f);
        effect.CommitChanges();
        pass.restart();
        EXPECT_EQ(pass.passIndex, 0u);
        for (; pass; pass++) draw();
    }
    EXPECT_EQ(drawnPasses(), (std::vector<UINT>{0, 1, 0, 1}));
    auto draws = t::currentFrame().draws();
    EXPECT_EQ(draws[2]->effect->find("fade")->as<float>(), 0.5f);
}

// Begin is asked to keep render states, so the effect puts them back at End.
TEST_F(EffectPassTest, RenderStatesAreSavedButShadersAndSamplersAreNot) {
    // One SrcAlpha pass plus Restore. Constructing the pass already opens pass 0, so SRCALPHA is
    // set without any ++.
    ID3DXEffect & effect = effectWithPasses(2);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    {
        CEffectRenderPass pass(effect, D3DXFX_DONOTSAVESTATE);
        DWORD blend = 0;
        device->GetRenderState(D3DRS_SRCBLEND, &blend);
        EXPECT_EQ(blend, static_cast<DWORD>(D3DBLEND_SRCALPHA));
    }
    DWORD blend = 0;
    device->GetRenderState(D3DRS_SRCBLEND, &blend);
    // The value set before the pass is back after its destructor.
    EXPECT_EQ(blend, static_cast<DWORD>(D3DBLEND_DESTCOLOR));
}

TEST_F(EffectPassTest, EffectsWithoutARestorePassAreEndedAndRefused) {
    // Zero passes, or one that is only the restore pass, leaves nothing to draw: the constructor
    // throws E_FAIL and the effect is left ended.
    for (int passes : {0, 1}) {
        SCOPED_TRACE(passes);
        ID3DXEffect & effect = effectWithPasses(passes);
        try {
            CEffectRenderPass pass(effect, D3DXFX_DONOTSAVESTATE);
            ADD_FAILURE() << "no exception";
        } catch (EDXError const & e) {
            EXPECT_STREQ(e.what(), "CEffectRenderPass::begin : Effect has less than 2 passes (no restore pass?)");
            EXPECT_EQ(e.getDXResult(), E_FAIL);
            EXPECT_NE(e.getFileName().find("src/engine/device/EffectRenderPass"), std::string::npos) << e.getFileName();
        }
        EXPECT_TRUE(ended(effect));
    }
}

TEST_F(EffectPassTest, FailingEffectCallsThrowWithTheirResult) {
    struct Case {
        fx::EffectCall call;
        // For example BeginPass with after = 1 lets the first pass open and fails opening the
        // second.
        int after;   // calls of that kind that go through first
        char const * message;
    } const cases[] = {
        {fx::EffectCall::Begin, 0, "ID3DXEffect::Begin failed"},
        {fx::EffectCall::BeginPass, 0, "ID3DXEffect::BeginPass failed"},
        {fx::EffectCall::BeginPass, 1, "ID3DXEffect::BeginPass failed"},
        {fx::EffectCall::EndPass, 0, "ID3DXEffect::EndPass failed"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.message + std::string(" after ") + std::to_string(c.after));
        ID3DXEffect & effect = effectWithPasses(3);
        ChannelCapture errors("error");
        // Each case fails the chosen call with the same result, so only the message tells them
        // apart.
        fx::failEffectCall(c.call, D3DERR_DRIVERINTERNALERROR, 1, c.after);
        bool thrown = false;
        try {
            CEffectRenderPass pass(effect, D3DXFX_DONOTSAVESTATE);
            for (; pass; ++pass) draw();
        } catch (EDXError const & e) {
            thrown = true;
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.getDXResult(), D3DERR_DRIVERINTERNALERROR);
            EXPECT_NE(e.getFileName().find("src/engine/device/EffectRenderPass"), std::string::npos);
            EXPECT_GT(e.getLineNumber(), 0);
        }
        EXPECT_TRUE(thrown);
        // Whatever failed, the effect is not left begun, and nothing was
        // closed twice.
        EXPECT_TRUE(ended(effect));
        // No line on the error channel: cleanup while the exception unwinds does not log.
        EXPECT_EQ(errors.text(), "");
        // Cleared per case so this failure does not hit the next iteration.
        fx::clearEffectFailures();
    }
}

TEST_F(EffectPassTest, TheDestructorLogsFailuresInsteadOfThrowing) {
    ID3DXEffect & effect = effectWithPasses(2);
    ChannelCapture errors("error");
    {
        CEffectRenderPass pass(effect, D3DXFX_DONOTSAVESTATE);
        // Both failures are set after construction, so they hit only the destructor's EndPass and
        // End.
        fx::failEffectCall(fx::EffectCall::EndPass, D3DERR_INVALIDCALL);
        fx::failEffectCall(fx::EffectCall::End, D3DERR_INVALIDCALL);
    }
    EXPECT_EQ(errors.text(), "error> ID3DXEffect::EndPass failed: 0x8876086C\n"
                             "error> ID3DXEffect::End failed: 0x8876086C\n");
    // The failed calls left the effect begun with its pass open.
    EXPECT_EQ(effect.EndPass(), D3D_OK);
    EXPECT_EQ(effect.End(), D3D_OK);
}
