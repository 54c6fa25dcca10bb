#pragma once
// The base of the game's particle systems: a fixed index buffer for up to
// 1,024 quads and a dynamic vertex buffer that a derived class fills with the
// particles' corners in world space, drawn with one indexed draw per effect
// pass.
//
// Quad i uses vertices 4i (the shared corner), 4i + 1 (the opposite corner),
// 4i + 2 and 4i + 3, as the triangles (4i, 4i + 1, 4i + 2) and
// (4i, 4i + 3, 4i + 1).
#include "engine/device/LostResetListener.h"
#include "engine/resource/ResourceId.h"

#include <d3d9.h>

class CCamera;
class CLostResetContext;

class CBaseVBParticles : public ILostResetListener {
public:
    static unsigned const kMaxQuads = 1024;
    static unsigned const kMaxVertices = 4 * kMaxQuads;

    // The context and camera are borrowed and must outlive the particles;
    // value is kept for the derived class. Registering creates the vertex
    // buffer unless the device is lost.
    CBaseVBParticles(CLostResetContext & context, CResourceId const & textureId, CResourceId const & effectId,
                     CCamera const & camera, float const & value, int unused);
    ~CBaseVBParticles() override;
    CBaseVBParticles(CBaseVBParticles const &) = delete;
    CBaseVBParticles & operator=(CBaseVBParticles const &) = delete;

    void onResetDevice() override;
    void onLostDevice() override;

protected:
    // Draws the first count quads of the vertex buffer; nothing for 0 or
    // less. More than kMaxQuads is an EBaseError.
    virtual void renderContent(int count);

    CLostResetContext * mContext;
    IDirect3DIndexBuffer9 * mIndexBuffer;
    IDirect3DVertexBuffer9 * mVertexBuffer;   // null while the device is lost
    CCamera const * mCamera;
    float const * mValue;
    CResourceId mTextureId;
    CResourceId mEffectId;
    unsigned mStride;
};
