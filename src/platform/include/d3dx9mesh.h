#pragma once
// D3DX meshes, as far as the engine uses them: indexed triangle meshes with
// an attribute (subset) id per face, built on the device's vertex and index
// buffers; shapes; skin information and its conversion to an indexed
// blended mesh.
#include "d3d9.h"
#include "d3dx9core.h"
#include "d3dx9math.h"
#include "d3dx9xof.h"

// Creation options of a mesh.
#define D3DXMESH_32BIT 0x001
#define D3DXMESH_DONOTCLIP 0x002
#define D3DXMESH_POINTS 0x004
#define D3DXMESH_RTPATCHES 0x008
#define D3DXMESH_NPATCHES 0x4000
#define D3DXMESH_VB_SYSTEMMEM 0x010
#define D3DXMESH_VB_MANAGED 0x020
#define D3DXMESH_VB_WRITEONLY 0x040
#define D3DXMESH_VB_DYNAMIC 0x080
#define D3DXMESH_VB_SOFTWAREPROCESSING 0x8000
#define D3DXMESH_IB_SYSTEMMEM 0x100
#define D3DXMESH_IB_MANAGED 0x200
#define D3DXMESH_IB_WRITEONLY 0x400
#define D3DXMESH_IB_DYNAMIC 0x800
#define D3DXMESH_IB_SOFTWAREPROCESSING 0x10000
#define D3DXMESH_SYSTEMMEM 0x110
#define D3DXMESH_MANAGED 0x220
#define D3DXMESH_WRITEONLY 0x440
#define D3DXMESH_DYNAMIC 0x880
#define D3DXMESH_SOFTWAREPROCESSING 0x18000

// Flags of OptimizeInplace. Vertex-cache and strip reordering sort by
// attribute too; sorting by attribute compacts.
#define D3DXMESHOPT_DEVICEINDEPENDENT 0x00400000
#define D3DXMESHOPT_COMPACT 0x01000000
#define D3DXMESHOPT_ATTRSORT 0x02000000
#define D3DXMESHOPT_VERTEXCACHE 0x04000000
#define D3DXMESHOPT_STRIPREORDER 0x08000000
#define D3DXMESHOPT_IGNOREVERTS 0x10000000
#define D3DXMESHOPT_DONOTSPLIT 0x20000000

#define MAX_FVF_DECL_SIZE (MAXD3DDECLLENGTH + 1)

// One subset of an attribute-sorted mesh.
struct D3DXATTRIBUTERANGE {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
};
typedef D3DXATTRIBUTERANGE * LPD3DXATTRIBUTERANGE;

// A material of a loaded mesh; the texture name is null when it has none.
struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    LPSTR pTextureFilename;
};
typedef D3DXMATERIAL * LPD3DXMATERIAL;

enum D3DXEFFECTDEFAULTTYPE {
    D3DXEDT_STRING = 1,
    D3DXEDT_FLOATS = 2,
    D3DXEDT_DWORD = 3
};

struct D3DXEFFECTDEFAULT {
    LPSTR pParamName;
    D3DXEFFECTDEFAULTTYPE Type;
    DWORD NumBytes;
    LPVOID pValue;
};
typedef D3DXEFFECTDEFAULT * LPD3DXEFFECTDEFAULT;

// The effect a loaded mesh names for one material.
struct D3DXEFFECTINSTANCE {
    LPSTR pEffectFilename;
    DWORD NumDefaults;
    LPD3DXEFFECTDEFAULT pDefaults;
};
typedef D3DXEFFECTINSTANCE * LPD3DXEFFECTINSTANCE;

// One subset of an indexed blended mesh and the bones of its matrix palette:
// BoneId has one entry per palette slot, 0xFFFFFFFF for an unused slot.
struct D3DXBONECOMBINATION {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
    DWORD * BoneId;
};
typedef D3DXBONECOMBINATION * LPD3DXBONECOMBINATION;

struct ID3DXBaseMesh;
struct ID3DXMesh;
struct ID3DXSkinInfo;
typedef ID3DXBaseMesh * LPD3DXBASEMESH;
typedef ID3DXMesh * LPD3DXMESH;
typedef ID3DXSkinInfo * LPD3DXSKININFO;

struct ID3DXBaseMesh : public IUnknown {
    // Draws the faces of one attribute id with DrawIndexedPrimitive.
    virtual HRESULT DrawSubset(DWORD attribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    // 0 when the vertex layout has no flexible vertex format.
    virtual DWORD GetFVF() = 0;
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(LPDIRECT3DDEVICE9 * device) = 0;
    // A copy in another vertex layout: elements of the same usage are kept,
    // new ones are zero.
    virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE9 device, LPD3DXMESH * cloneMesh) = 0;
    virtual HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9 * declaration, LPDIRECT3DDEVICE9 device,
                              LPD3DXMESH * cloneMesh) = 0;
    virtual HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9 * vertexBuffer) = 0;
    virtual HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER9 * indexBuffer) = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, LPVOID * data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, LPVOID * data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    // With a null table, the number of entries.
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE * attribTable, DWORD * attribTableSize) = 0;
    // Another reading of the same vertex bytes: the vertex size must stay.
    virtual HRESULT UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) = 0;

protected:
    ~ID3DXBaseMesh() = default;
};

struct ID3DXMesh : public ID3DXBaseMesh {
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD ** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    // Reorders faces (and vertices) as the flags ask; adjacency in and out
    // may be the same array; faceRemap gets the old face number of each new
    // face, vertexRemap the old vertex number of each new vertex.
    virtual HRESULT OptimizeInplace(DWORD flags, const DWORD * adjacencyIn, DWORD * adjacencyOut, DWORD * faceRemap,
                                    LPD3DXBUFFER * vertexRemap) = 0;
    virtual HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE * attribTable, DWORD attribTableSize) = 0;

protected:
    ~ID3DXMesh() = default;
};

struct ID3DXSkinInfo : public IUnknown {
    virtual HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD * vertices,
                                     const FLOAT * weights) = 0;
    virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
    virtual HRESULT GetBoneInfluence(DWORD bone, DWORD * vertices, FLOAT * weights) = 0;
    virtual HRESULT GetMaxVertexInfluences(DWORD * maxVertexInfluences) = 0;
    virtual DWORD GetNumBones() = 0;
    // The most bones that reach the vertices of one face of an index buffer.
    virtual HRESULT GetMaxFaceInfluences(LPDIRECT3DINDEXBUFFER9 indexBuffer, DWORD numFaces,
                                         DWORD * maxFaceInfluences) = 0;
    virtual HRESULT SetBoneName(DWORD bone, LPCSTR name) = 0;
    virtual LPCSTR GetBoneName(DWORD bone) = 0;
    virtual HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX * boneTransform) = 0;
    virtual D3DXMATRIX * GetBoneOffsetMatrix(DWORD bone) = 0;
    // A mesh whose vertices carry blend weights and palette indices (UBYTE4)
    // and whose faces are grouped into bone combinations of at most
    // paletteSize bones; the mesh's attribute id of a face is the number of
    // its combination.
    virtual HRESULT ConvertToIndexedBlendedMesh(LPD3DXMESH mesh, DWORD options, DWORD paletteSize,
                                                const DWORD * adjacencyIn, DWORD * adjacencyOut, DWORD * faceRemap,
                                                LPD3DXBUFFER * vertexRemap, DWORD * maxVertexInfluences,
                                                DWORD * numBoneCombinations, LPD3DXBUFFER * boneCombinationTable,
                                                LPD3DXMESH * newMesh) = 0;

protected:
    ~ID3DXSkinInfo() = default;
};

// Bytes of one vertex of a flexible vertex format.
UINT WINAPI D3DXGetFVFVertexSize(DWORD fvf);

HRESULT WINAPI D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                                 LPDIRECT3DDEVICE9 device, LPD3DXMESH * mesh);
HRESULT WINAPI D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options,
                              const D3DVERTEXELEMENT9 * declaration, LPDIRECT3DDEVICE9 device, LPD3DXMESH * mesh);

// A box centred on the origin: position and normal, four vertices a side.
HRESULT WINAPI D3DXCreateBox(LPDIRECT3DDEVICE9 device, FLOAT width, FLOAT height, FLOAT depth, LPD3DXMESH * mesh,
                             LPD3DXBUFFER * adjacency);
// A sphere centred on the origin with its poles on the z axis: position and normal.
HRESULT WINAPI D3DXCreateSphere(LPDIRECT3DDEVICE9 device, FLOAT radius, UINT slices, UINT stacks,
                                LPD3DXMESH * mesh, LPD3DXBUFFER * adjacency);

HRESULT WINAPI D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, LPD3DXSKININFO * skinInfo);

// Every mesh of an X file as one mesh, each moved by the frames around it;
// faces take their material's number as attribute id. Materials and effect
// instances come one per material (a plain white one when the file has
// none); texture and effect names point into the same buffer.
HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR filename, DWORD options, LPDIRECT3DDEVICE9 device,
                                  LPD3DXBUFFER * adjacency, LPD3DXBUFFER * materials,
                                  LPD3DXBUFFER * effectInstances, DWORD * numMaterials, LPD3DXMESH * mesh);
HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD sizeOfMemory, DWORD options,
                                         LPDIRECT3DDEVICE9 device, LPD3DXBUFFER * adjacency,
                                         LPD3DXBUFFER * materials, LPD3DXBUFFER * effectInstances,
                                         DWORD * numMaterials, LPD3DXMESH * mesh);
// One Mesh data object of an open X file.
HRESULT WINAPI D3DXLoadMeshFromXof(LPD3DXFILEDATA meshData, DWORD options, LPDIRECT3DDEVICE9 device,
                                   LPD3DXBUFFER * adjacency, LPD3DXBUFFER * materials,
                                   LPD3DXBUFFER * effectInstances, DWORD * numMaterials, LPD3DXMESH * mesh);
// The same with its skin: one bone per SkinWeights object (none for a mesh
// without skin), weights carried to every vertex split from their vertex.
HRESULT WINAPI D3DXLoadSkinMeshFromXof(LPD3DXFILEDATA meshData, DWORD options, LPDIRECT3DDEVICE9 device,
                                       LPD3DXBUFFER * adjacency, LPD3DXBUFFER * materials,
                                       LPD3DXBUFFER * effectInstances, DWORD * numMaterials,
                                       LPD3DXSKININFO * skinInfo, LPD3DXMESH * mesh);
