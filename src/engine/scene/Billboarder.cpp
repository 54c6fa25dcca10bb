/*
 * Batches billboard quads per frame. The put functions append fixed-size records to one of four
 * buckets, each a map from (depth-test flag, texture name) to a slot of records. Each render call
 * builds one SQuadFrame from the camera. For every non-empty slot, it sets the effect's matrix,
 * texture and depth flag, then writes four vertices per record into the shared vertex ring. Render
 * calls require the device buffers to be ready and otherwise skip.
 */
#include "engine/scene/Billboarder.h"

#include "engine/BaseError.h"
#include "engine/device/LostResetContext.h"
#include "engine/device/VertexFormats.h"
#include "engine/geometry/Camera.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/ResourceId.h"
#include "engine/resource/TextureBundle.h"
#include "engine/scene/QuadBatch.h"

#include <stdexcept>

namespace {

char const kBillboardEffect[] = "Billboard.fx";
char const kDynamicLightEffect[] = "DynamicLight.fx";
char const kSensorEffect[] = "Sensor.fx";

}  // namespace

// The camera's axes and position for one render call: what every quad of it shares.
struct CBillboarder::SQuadFrame {
    // Taken from the first row of the camera matrix, like up from the second, so world quads
    // always face the camera.
    D3DXVECTOR3 right;
    D3DXVECTOR3 up;
    D3DXVECTOR3 eye;
    // zNear times 1.001, so screen quads lie just beyond the near plane and are not clipped.
    float nearDistance;
    // The interpolation factor, read when the frame is built, so a whole render call uses one
    // value.
    float t;
    CCamera const * camera;

    void write(SBillboard const & record, bool interpolate, SVertexXyzDiffuseTex1 * out) const {
        // Texture corners in the order the corners are written: top-left, top-right, bottom-right,
        // bottom-left.
        static float const u[4] = {0, 1, 1, 0};
        static float const v[4] = {0, 0, 1, 1};
        D3DXVECTOR3 corners[4];
        float const * f = record.values;
        if (record.kind == Kind_Screen) {
            // Screen corners follow the same order: (left, top), (right, top), (right, bottom),
            // (left, bottom). Each is pushed out along the camera's world ray for its screen
            // point.
            float const x[4] = {f[0], f[2], f[2], f[0]};
            float const y[4] = {f[1], f[1], f[3], f[3]};
            for (int i = 0; i < 4; ++i) corners[i] = eye + nearDistance * camera->getWorldRay(x[i], y[i]);
        } else {
            D3DXVECTOR3 centre(f[0], f[1], f[2]);
            float width = f[3];
            float height = f[4];
            if (record.kind == Kind_World2) {
                // Lerps from the from-position (values 3 to 5) toward the position. For example,
                // from (0,0,0) to (10,0,0) with t = 0.25 gives (2.5,0,0). Without interpolation,
                // the position itself is used.
                if (interpolate) centre = D3DXVECTOR3(f[3], f[4], f[5]) + t * (centre - D3DXVECTOR3(f[3], f[4], f[5]));
                // World2 keeps its size in values 6 and 7, whether or not the centre is
                // interpolated.
                width = f[6];
                height = f[7];
            }
            D3DXVECTOR3 const halfRight = (0.5f * width) * right;
            D3DXVECTOR3 const halfUp = (0.5f * height) * up;
            corners[0] = centre - halfRight + halfUp;
            corners[1] = centre + halfRight + halfUp;
            corners[2] = centre + halfRight - halfUp;
            corners[3] = centre - halfRight - halfUp;
        }
        for (int i = 0; i < 4; ++i)
            out[i] = SVertexXyzDiffuseTex1{corners[i].x, corners[i].y, corners[i].z, record.color, u[i], v[i]};
    }
};

// Slots live only behind unique_ptr in the buckets. Any copy or assignment throws instead of
// duplicating a slot's records.
CBillboarder::SSlot::SSlot(SSlot const &) { throw std::logic_error("SSlot copy!"); }

CBillboarder::SSlot & CBillboarder::SSlot::operator=(SSlot const &) { throw std::logic_error("SSlot assign!"); }

CBillboarder::CBillboarder(CLostResetContext & context, CCamera const & camera, float const & interpolation)
    : mQuads(context.device(), kMaxQuads, kMaxVertices),
      mCamera(camera),
      mInterpolation(interpolation),
      mContext(context) {
    mContext.registerListener(*this);
}

CBillboarder::~CBillboarder() { mContext.removeListener(*this); }

void CBillboarder::onResetDevice() { mQuads.create(); }

void CBillboarder::onLostDevice() { mQuads.release(); }

void CBillboarder::put(Bucket & bucket, bool zTest, CResourceId const & texture, SBillboard const & record) {
    // The map's operator[] inserts an empty pointer on the first use of a key, and a slot is
    // allocated only then. Slots are never removed afterwards.
    std::unique_ptr<SSlot> & slot = bucket[SlotKey(zTest ? 1 : 0, texture.getId())];
    if (!slot) slot.reset(new SSlot);
    slot->put(record);
}

void CBillboarder::empty(Bucket & bucket) {
    // Only the records are cleared. Every slot stays in the map with its reserved capacity, ready
    // to be reused next frame.
    for (auto & entry : bucket) entry.second->records.clear();
}

void CBillboarder::putWorldBill(CResourceId const & texture, unsigned long colour, D3DXVECTOR3 const & position,
                                float width, float height, bool oneFrame, bool zTest) {
    // Unused values are zero. The same five-float layout is shared by world, light and sensor
    // records.
    SBillboard const record{static_cast<D3DCOLOR>(colour), Kind_World,
                            {position.x, position.y, position.z, width, height, 0, 0, 0}};
    put(oneFrame ? mOneFrame : mWorld, zTest, texture, record);
}

void CBillboarder::putWorld2Bill(CResourceId const & texture, unsigned long colour, D3DXVECTOR3 const & position,
                                 D3DXVECTOR3 const & fromPosition, float width, float height, bool oneFrame,
                                 bool zTest) {
    SBillboard const record{
        static_cast<D3DCOLOR>(colour),
        Kind_World2,
        {position.x, position.y, position.z, fromPosition.x, fromPosition.y, fromPosition.z, width, height}};
    put(oneFrame ? mOneFrame : mWorld, zTest, texture, record);
}

void CBillboarder::putScreenBill(CResourceId const & texture, unsigned long colour, float left, float top,
                                 float right, float bottom, bool oneFrame, bool zTest) {
    SBillboard const record{static_cast<D3DCOLOR>(colour), Kind_Screen, {left, top, right, bottom, 0, 0, 0, 0}};
    put(oneFrame ? mOneFrame : mWorld, zTest, texture, record);
}

void CBillboarder::putDynamicLightBill(CResourceId const & texture, unsigned long colour,
                                       D3DXVECTOR3 const & position, float width, float height) {
    SBillboard const record{static_cast<D3DCOLOR>(colour), Kind_DynamicLight,
                            {position.x, position.y, position.z, width, height, 0, 0, 0}};
    // Lights and sensors are always queued with the depth test off.
    put(mLights, false, texture, record);
}

void CBillboarder::putSensorBill(CResourceId const & texture, unsigned long colour, D3DXVECTOR3 const & position,
                                 float width, float height) {
    SBillboard const record{static_cast<D3DCOLOR>(colour), Kind_Sensor,
                            {position.x, position.y, position.z, width, height, 0, 0, 0}};
    put(mSensors, false, texture, record);
}

void CBillboarder::beginBillboards() {
    // The one-frame bucket and the lights are not emptied here; their render calls empty them.
    empty(mWorld);
    empty(mSensors);
}

void CBillboarder::endBillboards() {}

void CBillboarder::renderBillboards() {
    renderBucket(mWorld, kBillboardEffect, true);
    // One-frame quads are drawn without interpolation, so world2 records in this bucket appear at
    // their position.
    renderBucket(mOneFrame, kBillboardEffect, false);
    empty(mOneFrame);
}

void CBillboarder::renderDynamicLights() {
    renderBucket(mLights, kDynamicLightEffect, false);
    empty(mLights);
}

void CBillboarder::renderSensors() { renderBucket(mSensors, kSensorEffect, false); }

void CBillboarder::renderBucket(Bucket const & bucket, char const * effectName, bool interpolate) {
    if (!mQuads.ready()) return;
    bool anything = false;
    // Scans first so that an empty bucket skips the effect lookup and all state changes.
    for (auto const & entry : bucket) anything = anything || !entry.second->records.empty();
    if (!anything) return;
    ID3DXEffect * effect = CEffectBundle::instance().getResourceById(CResourceId(effectName));
    if (!effect) return;

    D3DXMATRIX const & rotation = mCamera.getCameraMatrix();
    SQuadFrame const frame{D3DXVECTOR3(rotation._11, rotation._12, rotation._13),
                           D3DXVECTOR3(rotation._21, rotation._22, rotation._23),
                           mCamera.getPosition(),
                           mCamera.getZNear() * 1.001f,
                           mInterpolation,
                           &mCamera};
    // One ring serves all slots of this call, so successive slots write into the vertex buffer one
    // after another.
    scene_quads::CVertexRing ring = mQuads.ring();
    for (auto const & entry : bucket) {
        std::vector<SBillboard> const & records = entry.second->records;
        if (records.empty()) continue;
        effect->SetMatrix("mWorldViewProj", &mCamera.getViewProjectionMatrix());
        // The slot key's second member is the texture name, and the slot's texture is looked up by
        // that name. The effect state is set again for every slot.
        effect->SetTexture("texBase", getTexture(entry.first.second));
        effect->SetBool("zTest", entry.first.first != 0);
        // A slot never holds more than kSlotCapacity records, which equals kMaxQuads, so one
        // slot's quads never exceed the buffer. The writer fills four vertices per record, in
        // record order.
        mQuads.drawQuads(ring, *effect, static_cast<unsigned>(records.size()), [&](SVertexXyzDiffuseTex1 * out) {
            for (SBillboard const & record : records) {
                frame.write(record, interpolate, out);
                out += 4;
            }
        });
    }
}
