#pragma once
// Static trails: many copies of a few small meshes laid into the world
// (tracks, marks, debris), each with its own world matrix and optionally a
// light. Types are declared in Lua ("StaticTrail" records registered with
// "addTrailToManager"); the game turns a type name into an STrailId once and
// adds placed copies to a CStaticTrails container, which keeps one instance
// renderer per mesh, culls the copies each update and draws each texture's
// copies with one indexed draw per effect pass.
#include "engine/resource/ResourceId.h"
#include "engine/scene/InstanceRenderer.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CCamera;
class CEffectRenderPass;
class CLostResetContext;
struct lua_State;

struct SStaticTrailParams {
    SStaticTrailParams();

    std::string mesh;
    std::string texture;
    float lightIntensity;
    float lightRadius;
    float lightAttenuation;
    D3DXCOLOR lightColor;
};

// A registered trail type; null for a name that was not registered.
struct STrailId {
    STrailId() : params(nullptr) {}
    explicit STrailId(SStaticTrailParams const * p) : params(p) {}

    SStaticTrailParams const * params;
};

// The trail types by name. Ids stay valid for the life of the process and
// see later replacements of their type. The registry is process-wide:
// created on the first getInstance, owned by the library and destroyed at
// exit; filled by scripts and read on the game's main thread only. Tests
// register types under names of their own.
class CStaticTrailsConfig {
public:
    static CStaticTrailsConfig & getInstance();

    // Replaces the type of that name or adds it.
    void addParam(std::string const & name, SStaticTrailParams const & params);
    // Null, with a line on the "error" channel, for an unknown name.
    STrailId getTrailId(std::string const & name) const;

    static void addTrailHelper(std::string const & name, SStaticTrailParams const & params);
    // The Lua function "addTrailToManager" and the class "StaticTrail".
    static void bind(lua_State * state);

private:
    CStaticTrailsConfig() = default;

    std::map<std::string, SStaticTrailParams> mParams;
};

// What the game does with the lights of visible copies.
class IStaticTrailLightRenderer {
public:
    // position is valid for the call only.
    virtual void putLight(D3DXVECTOR3 const * position, float intensity, float radius, float attenuation,
                          D3DXCOLOR colour) = 0;

protected:
    virtual ~IStaticTrailLightRenderer();
};

// The copies of one mesh, sorted into buckets by texture.
class CStaticTrailRenderer : public CInstanceRenderer {
public:
    struct SInstance {
        SStaticTrailParams const * params;
        D3DXMATRIX matrix;
        bool visible;
    };
    struct SBucket {
        SBucket() : startVertex(0), vertexCount(0), startIndex(0), primitiveCount(0) { instances.reserve(64); }

        std::vector<SInstance> instances;
        unsigned startVertex;
        unsigned vertexCount;
        unsigned startIndex;
        unsigned primitiveCount;
    };

    CStaticTrailRenderer(CLostResetContext & context, unsigned short * indices, unsigned indexCount,
                         void * vertices, unsigned vertexCount, unsigned fvf, unsigned maxInstances);

    void add(SStaticTrailParams const * params, D3DXMATRIX const & matrix);
    // Culls every copy against the camera and writes the visible ones, at
    // most maxInstances in bucket order, into the position stream.
    void update(CCamera const & camera);
    // Draws what the last update left, in the pass walk given.
    void render(CEffectRenderPass & pass);
    void putLightIfEnabled(IStaticTrailLightRenderer & lights) const;
    void clear();

    std::map<std::string, SBucket> const & getBuckets() const { return mBuckets; }

protected:
    // Writes the bucket's visible copies into instance places firstInstance
    // on, at most capacity of them; returns how many it wrote.
    unsigned fillBuffer(SBucket & bucket, PositionVertex * out, unsigned firstInstance, unsigned capacity);

private:
    D3DXMATRIX mViewProjection;
    std::map<std::string, SBucket> mBuckets;
};

class CStaticTrails {
public:
    // The context must outlive the container.
    CStaticTrails(CLostResetContext & context, CResourceId const & effect);
    ~CStaticTrails();
    CStaticTrails(CStaticTrails const &) = delete;
    CStaticTrails & operator=(CStaticTrails const &) = delete;

    // Adds a placed copy; nothing for a null id. The first copy of a mesh
    // builds its renderer from the mesh cache's mesh.
    void add(STrailId id, D3DXMATRIX const & matrix);
    void update(CCamera const & camera);
    void render();
    void putAttachedLights(IStaticTrailLightRenderer & lights);
    // Removes every placed copy; the renderers stay.
    void clearBuffer();

    std::map<std::string, std::unique_ptr<CStaticTrailRenderer>> const & getRenderers() const {
        return mRenderers;
    }

private:
    std::map<std::string, std::unique_ptr<CStaticTrailRenderer>> mRenderers;
    CResourceId mEffect;
    CLostResetContext & mContext;
};
