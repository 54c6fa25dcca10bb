#pragma once
// Many small textured quads in few draw calls: camera-facing sprites in the
// world, sprites moving between two game ticks, rectangles in screen
// coordinates, dynamic-light blobs and sensor quads. Queued quads are sorted
// into slots by (depth-test flag, texture); each slot is one indexed draw per
// effect pass from a dynamic vertex buffer filled as a ring.
//
// Buckets: the interpolated world quads (oneFrame false) stay until the next
// beginBillboards; the one-frame quads and the lights are emptied by their
// render call; sensors stay until beginBillboards. A slot holds at most
// kSlotCapacity records: further puts are dropped.
#include "engine/device/LostResetListener.h"
#include "engine/scene/QuadBatch.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCamera;
class CLostResetContext;
class CResourceId;
class CTerrain;

class CBillboarder : public ILostResetListener {
public:
    static unsigned const kSlotCapacity = 8096;
    static unsigned const kMaxQuads = 8096;
    static unsigned const kMaxVertices = 4 * kMaxQuads;

    enum EKind { Kind_World = 0, Kind_Screen = 2, Kind_World2 = 6, Kind_DynamicLight = 7, Kind_Sensor = 8 };

    // The floats by kind: world, light, sensor: x, y, z, width, height;
    // screen: left, top, right, bottom; world2: x, y, z, from x, y, z,
    // width, height.
    struct SBillboard {
        D3DCOLOR color;
        int kind;
        float values[8];
    };

    // The records of one (depth-test flag, texture). Copying is a logic error.
    struct SSlot {
        SSlot() { records.reserve(kSlotCapacity); }
        SSlot(SSlot const &);
        SSlot & operator=(SSlot const &);

        // Appends unless the slot is full.
        void put(SBillboard const & record) {
            if (records.size() < kSlotCapacity) records.push_back(record);
        }

        std::vector<SBillboard> records;
    };

    // (depth-test flag, texture name): flag false first, then by name.
    typedef std::pair<int, std::string> SlotKey;
    typedef std::map<SlotKey, std::unique_ptr<SSlot>> Bucket;

    // The camera and the interpolation factor (0 at the previous game tick,
    // 1 at the current one, read at draw time) are borrowed, like the
    // context; all must outlive the billboarder.
    CBillboarder(CLostResetContext & context, CCamera const & camera, float const & interpolation);
    ~CBillboarder() override;
    CBillboarder(CBillboarder const &) = delete;
    CBillboarder & operator=(CBillboarder const &) = delete;

    void putWorldBill(CResourceId const & texture, unsigned long colour, D3DXVECTOR3 const & position, float width,
                      float height, bool oneFrame, bool zTest);
    // Drawn at fromPosition + t * (position - fromPosition) while queued in
    // the interpolated bucket, at position in the one-frame bucket.
    void putWorld2Bill(CResourceId const & texture, unsigned long colour, D3DXVECTOR3 const & position,
                       D3DXVECTOR3 const & fromPosition, float width, float height, bool oneFrame, bool zTest);
    // Screen coordinates from -1 to 1, y downwards; drawn just beyond the near plane.
    void putScreenBill(CResourceId const & texture, unsigned long colour, float left, float top, float right,
                       float bottom, bool oneFrame, bool zTest);
    void putDynamicLightBill(CResourceId const & texture, unsigned long colour, D3DXVECTOR3 const & position,
                             float width, float height);
    void putSensorBill(CResourceId const & texture, unsigned long colour, D3DXVECTOR3 const & position, float width,
                       float height);

    // Empties the interpolated world bucket and the sensors.
    void beginBillboards();
    void endBillboards();

    // "Billboard.fx": the interpolated bucket, then the one-frame bucket,
    // which is emptied.
    void renderBillboards();
    // "DynamicLight.fx"; empties the lights.
    void renderDynamicLights();
    // "Sensor.fx"; the sensors stay.
    void renderSensors();

    void onResetDevice() override;
    void onLostDevice() override;

    Bucket const & getWorldBucket() const { return mWorld; }
    Bucket const & getOneFrameBucket() const { return mOneFrame; }
    Bucket const & getLightBucket() const { return mLights; }
    Bucket const & getSensorBucket() const { return mSensors; }

private:
    static void put(Bucket & bucket, bool zTest, CResourceId const & texture, SBillboard const & record);
    static void empty(Bucket & bucket);
    struct SQuadFrame;
    // Every non-empty slot of the bucket with the effect; interpolate moves
    // world2 quads between their two positions.
    void renderBucket(Bucket const & bucket, char const * effectName, bool interpolate);

    scene_quads::CQuadBuffers mQuads;
    CCamera const & mCamera;
    float const & mInterpolation;
    CLostResetContext & mContext;
    Bucket mWorld;
    Bucket mOneFrame;
    Bucket mLights;
    Bucket mSensors;
};

namespace global {

// A dynamic-light blob under a light above the terrain: its colour is scaled
// by intensity and by size / (height * falloff), at most 0.7.
void renderLight(CBillboarder & billboarder, CTerrain & terrain, D3DXVECTOR3 const & position, float intensity,
                 float size, float falloff, D3DXCOLOR colour);

}  // namespace global
