/*
 * Keeps a registry of trail types by name and draws many placed copies of their meshes. Each mesh
 * gets one CStaticTrailRenderer, whose copies are sorted into buckets by texture name. Each frame,
 * add copies, then call update to cull them and write the visible ones into the shared position
 * stream. Then call render, which issues one indexed draw per non-empty bucket and effect pass,
 * and putAttachedLights, which reports the lights of visible copies. clearBuffer empties every
 * bucket; the renderers are kept.
 */
#include "engine/scene/StaticTrails.h"

#include "engine/BaseError.h"
#include "engine/console/Console.h"
#include "engine/device/EffectRenderPass.h"
#include "engine/device/LostResetContext.h"
#include "engine/geometry/Camera.h"
#include "engine/lua/LuaHeaders.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/MeshBundle.h"
#include "engine/resource/TextureBundle.h"
#include "engine/StartupRegistrations.h"
#include "utils/WorldTests.h"

#include <algorithm>

namespace {

// Each renderer is built for 64 copies; once that many visible copies are written, later ones in
// bucket order are not drawn that frame.
unsigned const kInstancesPerRenderer = 64;
// Copies are culled as spheres of this radius around their origin.
float const kCullRadius = 16.0f;
// A light whose radius or intensity is below this is skipped. The default intensity is 0, so a
// type that sets no light emits none.
float const kLightThreshold = 0.001f;

// A mesh buffer locked read-only for the length of a scope.
class MeshLock {
public:
    // Throws when the lock fails, and a throwing constructor runs no destructor, so only a buffer
    // that was really locked is ever unlocked.
    MeshLock(ID3DXMesh & mesh, bool vertices) : mMesh(mesh), mVertices(vertices), mData(nullptr) {
        HRESULT result = vertices ? mesh.LockVertexBuffer(D3DLOCK_READONLY, &mData)
                                  : mesh.LockIndexBuffer(D3DLOCK_READONLY, &mData);
        if (FAILED(result))
            THROW_DX_ERROR(result, vertices ? "CStaticTrails: failed to LockVertexBuffer"
                                            : "CStaticTrails: failed to LockIndexBuffer");
    }
    ~MeshLock() {
        if (mVertices)
            mMesh.UnlockVertexBuffer();
        else
            mMesh.UnlockIndexBuffer();
    }
    MeshLock(MeshLock const &) = delete;
    MeshLock & operator=(MeshLock const &) = delete;

    void * data() const { return mData; }

private:
    ID3DXMesh & mMesh;
    bool mVertices;
    void * mData;
};

}  // namespace

// By default a type has no light: intensity and radius are 0, attenuation is 1, and the colour is
// white with zero alpha.
SStaticTrailParams::SStaticTrailParams()
    : lightIntensity(0.0f), lightRadius(0.0f), lightAttenuation(1.0f), lightColor(1.0f, 1.0f, 1.0f, 0.0f) {}

// Both are function statics. The report is constructed after the instance, so at exit it is
// destroyed before the instance.
CStaticTrailsConfig & CStaticTrailsConfig::getInstance() {
    static CStaticTrailsConfig instance;
    static startup::CExitReport const report("static trails config");
    return instance;
}

// std::map never moves existing nodes on insertion, so ids of other types also stay valid when a
// new name is added.
void CStaticTrailsConfig::addParam(std::string const & name, SStaticTrailParams const & params) {
    // Assigning in place keeps the entry's address, which ids hold.
    mParams[name] = params;
}

// The returned pointer stays valid as long as the entry is not erased; addParam only inserts or
// assigns.
STrailId CStaticTrailsConfig::getTrailId(std::string const & name) const {
    auto const found = mParams.find(name);
    if (found == mParams.end()) {
        con::getChannel("error") << "Static trail `" << name << "' not found" << con::endl;
        return STrailId();
    }
    return STrailId(&found->second);
}

// A static entry point, so Lua can call it without an instance; it copies the record into the
// process-wide registry.
void CStaticTrailsConfig::addTrailHelper(std::string const & name, SStaticTrailParams const & params) {
    getInstance().addParam(name, params);
}

// Scripts construct a StaticTrail, set its fields (mesh, texture, l_*), and pass it with a name to
// addTrailToManager.
void CStaticTrailsConfig::bind(lua_State * state) {
    using namespace luabind;
    module(state)[
        def("addTrailToManager", &CStaticTrailsConfig::addTrailHelper),
        class_<SStaticTrailParams>("StaticTrail")
            .def(constructor<>())
            .def_readwrite("mesh", &SStaticTrailParams::mesh)
            .def_readwrite("texture", &SStaticTrailParams::texture)
            .def_readwrite("l_intensity", &SStaticTrailParams::lightIntensity)
            .def_readwrite("l_radius", &SStaticTrailParams::lightRadius)
            .def_readwrite("l_attenuation", &SStaticTrailParams::lightAttenuation)
            .def_readwrite("l_color", &SStaticTrailParams::lightColor)
    ];
}

IStaticTrailLightRenderer::~IStaticTrailLightRenderer() {}

// The view-projection matrix is identity until the first update sets it from the camera.
CStaticTrailRenderer::CStaticTrailRenderer(CLostResetContext & context, unsigned short * indices,
                                           unsigned indexCount, void * vertices, unsigned vertexCount, unsigned fvf,
                                           unsigned maxInstances)
    : CInstanceRenderer(context, indices, indexCount, vertices, vertexCount, fvf, maxInstances) {
    D3DXMatrixIdentity(&mViewProjection);
}

void CStaticTrailRenderer::add(SStaticTrailParams const * params, D3DXMATRIX const & matrix) {
    // A bucket is created on the first copy with that texture. A new copy counts as visible until
    // the next update culls it.
    mBuckets[params->texture].instances.push_back(SInstance{params, matrix, true});
}

// Buckets and their texture keys stay. Zeroing the ranges makes render draw nothing until the next
// update writes new ones.
void CStaticTrailRenderer::clear() {
    for (auto & entry : mBuckets) {
        SBucket & bucket = entry.second;
        bucket.instances.clear();
        bucket.startVertex = bucket.vertexCount = bucket.startIndex = bucket.primitiveCount = 0;
    }
}

// The first pass culls every copy and counts the visible ones. It also zeroes every range, so a
// bucket that gets nothing written below is not drawn.
void CStaticTrailRenderer::update(CCamera const & camera) {
    mViewProjection = camera.getViewProjectionMatrix();
    D3DXPLANE planes[6];
    camera.getPlanes(planes, true);
    unsigned visible = 0;
    for (auto & entry : mBuckets) {
        for (SInstance & instance : entry.second.instances) {
            // The translation row of the copy's world matrix is its origin.
            D3DXVECTOR3 const origin(instance.matrix._41, instance.matrix._42, instance.matrix._43);
            instance.visible = utils::is_sphere_visible(planes, origin, kCullRadius);
            if (instance.visible) ++visible;
        }
        SBucket & bucket = entry.second;
        bucket.startVertex = bucket.vertexCount = bucket.startIndex = bucket.primitiveCount = 0;
    }

    // Example: with 100 visible copies and a limit of 64, capacity is 64. Bucket A with 40 visible
    // copies writes 40; bucket B with 60 gets only the remaining 24.
    unsigned const capacity = std::min(mMaxInstances, visible);
    // Returning here leaves every range at zero, so render draws nothing.
    if (capacity == 0 || !mPositions || mModelVertexCount == 0) return;
    UINT const bytes = capacity * mModelVertexCount * sizeof(PositionVertex);
    void * data = nullptr;
    // D3DLOCK_DISCARD does not keep the previous contents, so each update rewrites every copy it
    // draws, starting at offset 0.
    HRESULT result = mPositions->Lock(0, bytes, &data, D3DLOCK_DISCARD);
    if (FAILED(result)) THROW_DX_ERROR(result, "Failed to lock vertex buffer");
    PositionVertex * out = static_cast<PositionVertex *>(data);
    unsigned first = 0;
    unsigned remaining = capacity;
    for (auto & entry : mBuckets) {
        SBucket & bucket = entry.second;
        unsigned const written = fillBuffer(bucket, out, first, remaining);
        // Example with 4 vertices and 6 indices per model: bucket B with first 40 and 24 written
        // gets startVertex 160, startIndex 240, vertexCount 96 and primitiveCount 48.
        bucket.startVertex = first * mModelVertexCount;
        bucket.startIndex = first * mModelIndexCount;
        bucket.vertexCount = written * mModelVertexCount;
        bucket.primitiveCount = written * mModelIndexCount / 3;
        first += written;
        remaining -= written;
    }
    mPositions->Unlock();
}

// Skips culled copies and stops when capacity is reached. Visible copy k of the bucket goes to
// instance place firstInstance + k, each place being mModelVertexCount vertices long.
unsigned CStaticTrailRenderer::fillBuffer(SBucket & bucket, PositionVertex * out, unsigned firstInstance,
                                          unsigned capacity) {
    unsigned written = 0;
    for (SInstance const & instance : bucket.instances) {
        if (written == capacity) break;
        if (!instance.visible) continue;
        fillPrototyeObj(instance.matrix, out + (firstInstance + written) * mModelVertexCount);
        ++written;
    }
    return written;
}

void CStaticTrailRenderer::render(CEffectRenderPass & pass) {
    // Without all three buffers there is nothing to draw, and nothing is drawn.
    if (!mPositions || !mTexCoords || !mIndexBuffer) return;
    ID3DXEffect & effect = *pass.effect;
    effect.SetMatrix("mViewProjection", &mViewProjection);
    IDirect3DDevice9 & device = mContext.device();
    device.SetVertexDeclaration(mDeclaration.get());
    device.SetIndices(mIndexBuffer.get());
    device.SetStreamSource(0, mPositions.get(), 0, sizeof(PositionVertex));
    // Stream 0 carries the per-frame positions and stream 1 the texture coordinates.
    device.SetStreamSource(1, mTexCoords.get(), 0, sizeof(D3DXVECTOR2));
    for (auto const & entry : mBuckets) {
        SBucket const & bucket = entry.second;
        // Skips empty buckets, fully culled buckets and buckets left out once capacity ran out.
        if (bucket.vertexCount == 0 || bucket.primitiveCount == 0) continue;
        effect.SetTexture("tBase", getTexture(entry.first));
        // The texture changes while the effect may already be inside a pass, and D3DX applies such
        // changes only after CommitChanges.
        effect.CommitChanges();
        // Walks every pass of the effect again for each bucket, so each bucket is drawn once per
        // pass.
        for (pass.restart(); pass; ++pass) {
            HRESULT result = device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, bucket.startVertex,
                                                         bucket.vertexCount, bucket.startIndex,
                                                         bucket.primitiveCount);
            if (FAILED(result)) THROW_DX_ERROR(result, "TrailsRenderer: Failed to DrawIndexedPrimitive");
        }
    }
}

// Only copies left visible by the last update give a light. The light is placed at the copy's
// origin and uses its type's current parameters.
void CStaticTrailRenderer::putLightIfEnabled(IStaticTrailLightRenderer & lights) const {
    for (auto const & entry : mBuckets) {
        for (SInstance const & instance : entry.second.instances) {
            SStaticTrailParams const & params = *instance.params;
            if (!instance.visible || params.lightRadius < kLightThreshold ||
                params.lightIntensity < kLightThreshold)
                continue;
            D3DXVECTOR3 const position(instance.matrix._41, instance.matrix._42, instance.matrix._43);
            lights.putLight(&position, params.lightIntensity, params.lightRadius, params.lightAttenuation,
                            params.lightColor);
        }
    }
}

CStaticTrails::CStaticTrails(CLostResetContext & context, CResourceId const & effect)
    : mEffect(effect), mContext(context) {}

// Each renderer is unregistered from the context before the map destroys it.
CStaticTrails::~CStaticTrails() {
    for (auto & entry : mRenderers) mContext.removeListener(*entry.second);
}

// Renderers are keyed by the type's mesh name, so types that share a mesh share one renderer.
void CStaticTrails::add(STrailId id, D3DXMATRIX const & matrix) {
    if (!id.params) return;
    // operator[] inserts an empty slot. If building the renderer fails, the catch removes that
    // slot, so a later add tries again, and the error is rethrown.
    std::unique_ptr<CStaticTrailRenderer> & renderer = mRenderers[id.params->mesh];
    if (!renderer) {
        try {
            ID3DXMesh * model = CMeshBundle::instance().getResourceById(CResourceId(id.params->mesh));
            if (!model) THROW_BASE_ERROR("CStaticTrails: no mesh " + id.params->mesh);
            ID3DXMesh & mesh = *model;
            // Both locks are held while the renderer is built from their data and are released
            // when the try block ends.
            MeshLock const vertices(mesh, true);
            MeshLock const indices(mesh, false);
            // Every face is a triangle of three indices; for example, 12 faces give 36 indices.
            unsigned const indexCount = 3 * mesh.GetNumFaces();
            std::vector<unsigned short> narrowed;
            unsigned short * modelIndices = static_cast<unsigned short *>(indices.data());
            if (mesh.GetOptions() & D3DXMESH_32BIT) {
                // Copies that fit 16-bit indices have models that do too.
                DWORD const * wide = static_cast<DWORD const *>(indices.data());
                narrowed.assign(wide, wide + indexCount);
                modelIndices = narrowed.data();
            }
            renderer.reset(new CStaticTrailRenderer(mContext, modelIndices, indexCount, vertices.data(),
                                                    mesh.GetNumVertices(), mesh.GetFVF(), kInstancesPerRenderer));
            // The renderer is registered only after its construction has succeeded.
            mContext.registerListener(*renderer);
        } catch (...) {
            mRenderers.erase(id.params->mesh);
            throw;
        }
    }
    renderer->add(id.params, matrix);
}

void CStaticTrails::update(CCamera const & camera) {
    for (auto & entry : mRenderers) entry.second->update(camera);
}

// A missing effect draws nothing without an error. One pass object is shared by all renderers, and
// each restarts it for every bucket.
void CStaticTrails::render() {
    if (mRenderers.empty()) return;
    ID3DXEffect * effect = CEffectBundle::instance().getResourceById(mEffect);
    if (!effect) return;
    CEffectRenderPass pass(*effect, D3DXFX_DONOTSAVESTATE);
    for (auto & entry : mRenderers) entry.second->render(pass);
}

void CStaticTrails::putAttachedLights(IStaticTrailLightRenderer & lights) {
    for (auto & entry : mRenderers) entry.second->putLightIfEnabled(lights);
}

// Copies must be added again before the next update; otherwise nothing is drawn.
void CStaticTrails::clearBuffer() {
    for (auto & entry : mRenderers) entry.second->clear();
}
