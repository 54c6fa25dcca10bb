#pragma once
// A scoped walk over the passes of an effect whose last pass restores state
// and is never drawn:
//
//     for (CEffectRenderPass pass(effect, D3DXFX_DONOTSAVESTATE); pass; ++pass) draw();
//
// Failing effect calls throw EDXError; the destructor only logs.
#include <d3dx9.h>

class CEffectRenderPass {
public:
    // Begins the effect and its pass 0. An effect with fewer than two passes
    // is ended again and refused.
    CEffectRenderPass(ID3DXEffect & effect, unsigned int flags);
    CEffectRenderPass(CEffectRenderPass const &) = delete;
    CEffectRenderPass & operator=(CEffectRenderPass const &) = delete;
    // Ends the open pass and the effect; failures go to the "error" channel.
    ~CEffectRenderPass();

    // The next pass; after the last drawn pass, nothing (it stays open).
    void operator++();
    void operator++(int);
    // Passes are left to draw.
    explicit operator bool() const { return passIndex < passCount; }
    // From pass 0 again.
    void restart();

    unsigned int passIndex;   // the pass being drawn
    unsigned int passCount;   // the effect's passes minus the restore pass
    unsigned int flags;
    ID3DXEffect * effect;

private:
    void beginPass(unsigned int pass);
    void endPass();

    bool passOpen;
};
