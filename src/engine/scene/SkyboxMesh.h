#pragma once
// A sky mesh drawn around the camera: the camera's rotation turns it, its
// position never moves it. Resources are borrowed from the caches per draw.
#include "engine/device/LostResetListener.h"
#include "engine/resource/ResourceId.h"

#include <d3d9.h>
#include <d3dx9.h>

class CCamera;
class CLostResetContext;

class CSkyboxMesh : public ILostResetListener {
public:
    struct Params {
        CResourceId meshId;
        CResourceId textureId;
        // The texture id names a cube texture, not a 2D one.
        bool cubeTexture;
    };

    // Registers with the context, which must outlive the sky box.
    CSkyboxMesh(CLostResetContext & context, Params const & params);
    ~CSkyboxMesh() override;
    CSkyboxMesh(CSkyboxMesh const &) = delete;
    CSkyboxMesh & operator=(CSkyboxMesh const &) = delete;

    // Subset 0 in every drawn pass of the effect.
    void drawMesh(CCamera const & camera, ID3DXEffect & effect);

    void onResetDevice() override;
    void onLostDevice() override;

    D3DXMATRIX const & getWorldMatrix() const { return mWorld; }
    Params const & getParams() const { return mParams; }

private:
    D3DXMATRIX mWorld;
    CLostResetContext * mContext;
    Params mParams;
};
