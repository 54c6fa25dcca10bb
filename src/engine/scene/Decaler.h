#pragma once
// Textured quads laid flat on the terrain: selection circles, shadows, marks
// under units. Decals are kept in slots by texture in two buckets, one kept
// until the next beginDecals and one emptied by each renderDecals; each
// corner is laid onto the ground on its own, and each slot is one indexed
// draw per pass of "decal.fx" from a dynamic vertex buffer filled as a ring.
//
// Unit decals keep the ADDRESSES of their two positions and read them only
// when they are drawn: both vectors must stay alive, and may move, until the
// record leaves its bucket (beginDecals or clearAllSlots for a persistent
// decal, the renderDecals that draws a one-frame decal, or clearAllSlots).
// Emptying a bucket never reads its records.
#include "engine/device/LostResetListener.h"
#include "engine/scene/QuadBatch.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CCamera;
class CLostResetContext;
class CResourceId;
class CTerrain;

class CDecaler : public ILostResetListener {
public:
    static unsigned const kSlotCapacity = 1024;
    static unsigned const kMaxQuads = 2000;
    static unsigned const kMaxVertices = 8000;

    enum EKind { Kind_Plain = 0, Kind_Rotated = 1, Kind_Unit = 2 };

    // values by kind: plain: x, y, z, size; rotated: x, y, z, sin(angle / 2),
    // cos(angle / 2), size; unit: size (the centre is read through from and to).
    struct SDecal {
        D3DCOLOR color;
        int kind;
        float values[6];
        D3DXVECTOR3 const * from;
        D3DXVECTOR3 const * to;
    };
    typedef std::vector<SDecal> Slot;
    typedef std::map<std::string, std::unique_ptr<Slot>> Bucket;

    // The terrain, camera, interpolation factor (read at draw time) and
    // context are borrowed and must outlive the decaler.
    CDecaler(CLostResetContext & context, CTerrain const & terrain, CCamera const & camera,
             float const & interpolation);
    ~CDecaler() override;
    CDecaler(CDecaler const &) = delete;
    CDecaler & operator=(CDecaler const &) = delete;

    void putDecal(CResourceId const & texture, D3DXVECTOR3 const & position, unsigned long colour, float size,
                  bool oneFrame);
    // angle in radians, turning like D3DXMatrixRotationY.
    void putRotatedDecal(CResourceId const & texture, D3DXVECTOR3 const & position, float angle,
                         unsigned long colour, float size, bool oneFrame);
    // Centred at from + t * (to - from) when drawn; see above for the lifetime of from and to.
    void putUnitDecal(CResourceId const & texture, unsigned long colour, D3DXVECTOR3 const & from,
                      D3DXVECTOR3 const & to, float size, bool oneFrame);

    // Empties the persistent bucket.
    void beginDecals();
    void endDecals();
    void clearAllSlots();
    // The persistent bucket, then the one-frame bucket, which is emptied.
    void renderDecals();

    void onResetDevice() override;
    void onLostDevice() override;

    Bucket const & getPersistentBucket() const { return mPersistent; }
    Bucket const & getOneFrameBucket() const { return mOneFrame; }

private:
    void put(CResourceId const & texture, SDecal const & record, bool oneFrame);
    void renderBucket(Bucket const & bucket, ID3DXEffect & effect);
    void writeQuad(SDecal const & record, float t, SVertexXyzDiffuseTex1 * out) const;

    scene_quads::CQuadBuffers mQuads;
    CTerrain const & mTerrain;
    CCamera const & mCamera;
    float const & mInterpolation;
    CLostResetContext & mContext;
    Bucket mPersistent;
    Bucket mOneFrame;
};
