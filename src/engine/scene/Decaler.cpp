/*
 * Lays textured diamonds flat on the terrain from decal records kept per texture in two buckets.
 * The put calls add a record to a texture's slot; beginDecals and clearAllSlots empty slots, and
 * renderDecals draws the persistent bucket, then the one-frame bucket, and empties the one-frame
 * bucket. Drawing builds each record's four corners in writeQuad, dropping each onto the terrain,
 * and streams them through the quad buffers, which exist only between device reset and loss. A
 * slot entry, once made for a texture, stays in its map; emptying only clears the records.
 */
#include "engine/scene/Decaler.h"

#include "engine/BaseError.h"
#include "engine/device/LostResetContext.h"
#include "engine/device/VertexFormats.h"
#include "engine/geometry/Camera.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/ResourceId.h"
#include "engine/resource/TextureBundle.h"
#include "engine/terrain/Terrain.h"

#include <cmath>

namespace {

char const kDecalEffect[] = "decal.fx";

// Clears each slot's records but keeps the slot and its map entry, so later puts for the same
// texture reuse the reserved storage.
void empty(CDecaler::Bucket & bucket) {
    for (auto & entry : bucket) entry.second->clear();
}

}  // namespace

CDecaler::CDecaler(CLostResetContext & context, CTerrain const & terrain, CCamera const & camera,
                   float const & interpolation)
    : mQuads(context.device(), kMaxQuads, kMaxVertices),
      mTerrain(terrain),
      mCamera(camera),
      mInterpolation(interpolation),
      mContext(context) {
    mContext.registerListener(*this);
}

CDecaler::~CDecaler() { mContext.removeListener(*this); }

void CDecaler::onResetDevice() { mQuads.create(); }

void CDecaler::onLostDevice() { mQuads.release(); }

void CDecaler::put(CResourceId const & texture, SDecal const & record, bool oneFrame) {
    // operator[] makes an empty entry the first time a texture is used; the slot itself is made
    // below with room for kSlotCapacity records.
    std::unique_ptr<Slot> & slot = (oneFrame ? mOneFrame : mPersistent)[texture.getId()];
    if (!slot) {
        slot.reset(new Slot);
        slot->reserve(kSlotCapacity);
    }
    // Once a slot holds kSlotCapacity records, further records for that texture and bucket are
    // dropped without notice.
    if (slot->size() < kSlotCapacity) slot->push_back(record);
}

void CDecaler::putDecal(CResourceId const & texture, D3DXVECTOR3 const & position, unsigned long colour,
                        float size, bool oneFrame) {
    SDecal const record{static_cast<D3DCOLOR>(colour), Kind_Plain, {position.x, position.y, position.z, size, 0, 0},
                        nullptr, nullptr};
    put(texture, record, oneFrame);
}

void CDecaler::putRotatedDecal(CResourceId const & texture, D3DXVECTOR3 const & position, float angle,
                               unsigned long colour, float size, bool oneFrame) {
    // The half-angle sine and cosine are stored; writeQuad rebuilds the full angle's cosine and
    // sine from them.
    SDecal const record{static_cast<D3DCOLOR>(colour),
                        Kind_Rotated,
                        {position.x, position.y, position.z, std::sin(angle / 2), std::cos(angle / 2), size},
                        nullptr,
                        nullptr};
    put(texture, record, oneFrame);
}

void CDecaler::putUnitDecal(CResourceId const & texture, unsigned long colour, D3DXVECTOR3 const & from,
                            D3DXVECTOR3 const & to, float size, bool oneFrame) {
    SDecal const record{static_cast<D3DCOLOR>(colour), Kind_Unit, {size, 0, 0, 0, 0, 0}, &from, &to};
    put(texture, record, oneFrame);
}

// Only the persistent bucket is emptied here; one-frame decals are emptied by renderDecals.
void CDecaler::beginDecals() { empty(mPersistent); }

void CDecaler::endDecals() {}

void CDecaler::clearAllSlots() {
    empty(mPersistent);
    empty(mOneFrame);
}

void CDecaler::renderDecals() {
    // The buffers are not ready while the device is lost; nothing is drawn then, but the one-frame
    // bucket is still emptied below.
    if (mQuads.ready()) {
        ID3DXEffect * effect = CEffectBundle::instance().getResourceById(CResourceId(kDecalEffect));
        if (effect) {
            renderBucket(mPersistent, *effect);
            renderBucket(mOneFrame, *effect);
        }
    }
    empty(mOneFrame);
}

void CDecaler::writeQuad(SDecal const & record, float t, SVertexXyzDiffuseTex1 * vertex) const {
    static float const u[4] = {0, 1, 1, 0};
    static float const v[4] = {0, 0, 1, 1};
    D3DXVECTOR3 centre;
    float size;
    float cosine = 1.0f;
    float sine = 0.0f;
    // Example: from (0,0,0), to (4,0,2) and t = 0.25 put the centre at (1,0,0.5).
    if (record.kind == Kind_Unit) {
        centre = *record.from + t * (*record.to - *record.from);
        size = record.values[0];
    } else {
        centre = D3DXVECTOR3(record.values[0], record.values[1], record.values[2]);
        size = record.values[3];
        if (record.kind == Kind_Rotated) {
            float const halfSine = record.values[3];
            float const halfCosine = record.values[4];
            // Double-angle identities: for angle pi/2 both halves are about 0.7071, giving cosine
            // 0 and sine 1; plain decals keep cosine 1 and sine 0.
            cosine = halfCosine * halfCosine - halfSine * halfSine;
            sine = 2.0f * halfSine * halfCosine;
            size = record.values[5];
        }
    }
    // The diamond's offsets, turned about the vertical axis as a row vector
    // times the rotation matrix.
    float const offsets[4][2] = {{size, 0}, {0, size}, {-size, 0}, {0, -size}};
    for (int i = 0; i < 4; ++i) {
        float const x = offsets[i][0];
        float const z = offsets[i][1];
        // With cosine 0 and sine 1, the offset (size, 0) lands at (centre.x, centre.z - size). The
        // height is taken from the centre before projection.
        D3DXVECTOR3 const corner(centre.x + x * cosine + z * sine, centre.y, centre.z - x * sine + z * cosine);
        D3DXVECTOR3 ground = corner;
        // Off the map a corner keeps its own height.
        mTerrain.projectDown(corner, ground);
        // The four corners take texture coordinates (0,0), (1,0), (1,1), (0,1) in that order.
        vertex[i] = SVertexXyzDiffuseTex1{ground.x, ground.y, ground.z, record.color, u[i], v[i]};
    }
}

void CDecaler::renderBucket(Bucket const & bucket, ID3DXEffect & effect) {
    bool anything = false;
    // A bucket whose slots are all empty sets no effect state and takes no ring.
    for (auto const & entry : bucket) anything = anything || !entry.second->empty();
    if (!anything) return;
    effect.SetMatrix("mWorldViewProj", &mCamera.getViewProjectionMatrix());
    // The interpolation factor is read once, so every unit decal in the bucket uses the same t.
    float const t = mInterpolation;
    // One ring is shared by every slot in this bucket, so each slot's quads follow the previous
    // slot's in the buffer.
    scene_quads::CVertexRing ring = mQuads.ring();
    for (auto const & entry : bucket) {
        Slot const & records = *entry.second;
        if (records.empty()) continue;
        effect.SetTexture("tBase", getTexture(entry.first));
        mQuads.drawQuads(ring, effect, static_cast<unsigned>(records.size()), [&](SVertexXyzDiffuseTex1 * out) {
            for (SDecal const & record : records) {
                writeQuad(record, t, out);
                out += 4;
            }
        });
    }
}
