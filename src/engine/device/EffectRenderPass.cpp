/*
 * Walks the passes of an effect except the last one. The constructor begins the effect, requires
 * at least two passes and opens pass 0. Each ++ closes the open pass and opens the next one.
 * restart goes back to pass 0. The destructor closes the open pass and ends the effect, logging
 * failures on the error channel instead of throwing.
 */
#include "engine/device/EffectRenderPass.h"

#include "engine/BaseError.h"
#include "engine/console/Console.h"

#include <cstdio>

namespace {

std::string resultText(HRESULT result) {
    char text[16];
    // Eight hex digits, the signed HRESULT read as unsigned.
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(result));
    return text;
}

}  // namespace

CEffectRenderPass::CEffectRenderPass(ID3DXEffect & e, unsigned int f)
    : passIndex(0),
      passCount(0),
      flags(f | D3DXFX_DONOTSAVESHADERSTATE | D3DXFX_DONOTSAVESAMPLERSTATE),
      effect(&e),
      passOpen(false) {
    UINT passes = 0;
    // Clears D3DXFX_DONOTSAVESTATE if the caller passed it, so Begin saves the device state apart
    // from shader and sampler state, and End restores it.
    HRESULT result = effect->Begin(&passes, flags & ~static_cast<unsigned int>(D3DXFX_DONOTSAVESTATE));
    if (FAILED(result)) THROW_DX_ERROR(result, "ID3DXEffect::Begin failed");
    if (passes < 2) {
        // The effect must not stay begun behind a constructor that failed.
        effect->End();
        THROW_DX_ERROR(E_FAIL, "CEffectRenderPass::begin : Effect has less than 2 passes (no restore pass?)");
    }
    // Example: 3 passes give passCount 2, so passes 0 and 1 are walked and pass 2 is never begun
    // here.
    passCount = passes - 1;
    try {
        beginPass(0);
    } catch (...) {
        effect->End();
        throw;
    }
}

CEffectRenderPass::~CEffectRenderPass() {
    if (passOpen) {
        HRESULT result = effect->EndPass();
        if (FAILED(result))
            con::getChannel("error") << "ID3DXEffect::EndPass failed: " << resultText(result) << con::endl;
    }
    HRESULT result = effect->End();
    if (FAILED(result)) con::getChannel("error") << "ID3DXEffect::End failed: " << resultText(result) << con::endl;
}

void CEffectRenderPass::operator++() {
    ++passIndex;
    // With passCount 2, the second ++ makes passIndex 2 and begins nothing, so pass 1 stays open
    // until restart or the destructor.
    if (passIndex < passCount) beginPass(passIndex);
}

void CEffectRenderPass::operator++(int) { ++*this; }

void CEffectRenderPass::restart() {
    endPass();
    passIndex = 0;
    beginPass(0);
}

void CEffectRenderPass::beginPass(unsigned int pass) {
    // Pass 0 skips endPass because the constructor and restart begin it only when no pass is open.
    if (pass != 0) endPass();
    HRESULT result = effect->BeginPass(pass);
    if (FAILED(result)) THROW_DX_ERROR(result, "ID3DXEffect::BeginPass failed");
    passOpen = true;
}

void CEffectRenderPass::endPass() {
    if (!passOpen) return;
    HRESULT result = effect->EndPass();
    if (FAILED(result)) THROW_DX_ERROR(result, "ID3DXEffect::EndPass failed");
    passOpen = false;
}
