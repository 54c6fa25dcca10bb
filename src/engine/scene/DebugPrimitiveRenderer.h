#pragma once
// Spheres and axis-aligned boxes in world space, queued and drawn in one go
// with a given effect, for debugging. The queues stay filled until
// resetPrimitives.
#include "engine/com_ptr.h"
#include "engine/resource/ResourceId.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <list>

class CCamera;

class CDebugPrimitiveRenderer {
public:
    struct SSphere {
        D3DXVECTOR3 centre;
        float radius;
        unsigned color;
    };
    struct SBox {
        D3DXVECTOR3 centre;
        D3DXVECTOR3 size;
        unsigned color;
    };

    // The device is borrowed. Failing mesh creation throws EDXError.
    CDebugPrimitiveRenderer(IDirect3DDevice9 & device, CResourceId const & effectId);
    CDebugPrimitiveRenderer(CDebugPrimitiveRenderer const &) = delete;
    CDebugPrimitiveRenderer & operator=(CDebugPrimitiveRenderer const &) = delete;

    void queueSphere(D3DXVECTOR3 const & centre, float radius, unsigned color);
    // The box between two corners, in any order.
    void queueAABox(D3DXVECTOR3 const & min, D3DXVECTOR3 const & max, unsigned color);
    void queueAABoxCenter(D3DXVECTOR3 const & centre, D3DXVECTOR3 const & size, unsigned color);
    // Every queued shape in every drawn pass: "mWorldViewProj" and the
    // integer "cColor" per shape.
    void renderQueuedPrimitives(CCamera & camera);
    void resetPrimitives();

    IDirect3DDevice9 & getDevice() const { return *mDevice; }
    std::list<SSphere> const & getSpheres() const { return mSpheres; }
    std::list<SBox> const & getBoxes() const { return mBoxes; }

private:
    void drawShape(ID3DXEffect & effect, ID3DXMesh & mesh, D3DXVECTOR3 const & centre, D3DXVECTOR3 const & scale,
                   unsigned color, D3DXMATRIX const & viewProjection);

    IDirect3DDevice9 * mDevice;
    CResourceId mEffectId;
    com_ptr<ID3DXMesh> mSphere;
    com_ptr<ID3DXMesh> mBox;
    std::list<SSphere> mSpheres;
    std::list<SBox> mBoxes;
};
