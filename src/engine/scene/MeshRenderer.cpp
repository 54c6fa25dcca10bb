/*
 * Keeps, for one attribute subset of a borrowed mesh, its attribute range, its vertex size and a
 * vertex declaration copied from the mesh's own layout. renderContent draws that subset, then
 * reports one draw call and the sizes of the mesh's buffers to the dynamic-geometry statistics.
 * The constructor does all the lookups once, so each draw only reads the cached values.
 */
#include "engine/scene/MeshRenderer.h"

#include "engine/BaseError.h"
#include "engine/com_ptr.h"
#include "engine/scene/GeometryCounters.h"

#include <string>
#include <vector>

CMeshRenderer::CMeshRenderer(DWORD attributeId, ID3DXBaseMesh & mesh)
    : mAttributeId(attributeId), mMesh(&mesh), mDeclaration(nullptr), mRange{}, mVertexSize(0) {
    DWORD entries = 0;
    // With a null table the call only writes the number of entries, which sizes the vector filled
    // by the second call.
    mesh.GetAttributeTable(nullptr, &entries);
    if (entries == 0) {
        // The fields are AttribId, FaceStart, FaceCount, VertexStart and VertexCount, so the range
        // starts at face 0 and vertex 0 and covers the whole mesh.
        mRange = D3DXATTRIBUTERANGE{0, 0, mesh.GetNumFaces(), 0, mesh.GetNumVertices()};
    } else {
        std::vector<D3DXATTRIBUTERANGE> table(entries);
        mesh.GetAttributeTable(table.data(), &entries);
        // When no entry matches, mRange stays zeroed apart from this id, so the vertex count later
        // reported for the subset is 0.
        mRange.AttribId = attributeId;
        for (D3DXATTRIBUTERANGE const & range : table) {
            if (range.AttribId == attributeId) {
                mRange = range;
                break;
            }
        }
    }
    mVertexSize = D3DXGetFVFVertexSize(mesh.GetFVF());

    D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
    HRESULT result = mesh.GetDeclaration(elements);
    if (FAILED(result)) THROW_DX_ERROR(result, "failed to get vertex declaration of mesh");
    // A declaration ends with the D3DDECL_END element, whose Stream is 0xFF, so the walk stops
    // there and never reads past the real entries.
    for (D3DVERTEXELEMENT9 & element : elements) {
        if (element.Stream == 0xFF) break;
        if (element.Usage == D3DDECLUSAGE_BLENDINDICES && element.UsageIndex == 0)
            element.Type = D3DDECLTYPE_D3DCOLOR;
    }
    IDirect3DDevice9 * rawDevice = nullptr;
    result = mesh.GetDevice(&rawDevice);
    if (FAILED(result)) THROW_DX_ERROR(result, "failed to create vertex declaration");
    // GetDevice adds a reference to the device, and device holds that reference from here on.
    com_ptr<IDirect3DDevice9> device(rawDevice);
    result = device->CreateVertexDeclaration(elements, &mDeclaration);
    if (FAILED(result)) THROW_DX_ERROR(result, "failed to create vertex declaration");
}

CMeshRenderer::~CMeshRenderer() {
    // mDeclaration is non-null only after CreateVertexDeclaration has succeeded.
    if (mDeclaration) mDeclaration->Release();
}

// The device parameter is unused because DrawSubset draws through the mesh itself.
void CMeshRenderer::renderContent(IDirect3DDevice9 &) {
    HRESULT result = mMesh->DrawSubset(mAttributeId);
    if (FAILED(result))
        THROW_DX_ERROR(result, "failed to render mesh subset with attribute" + std::to_string(mAttributeId));
    // The draw call is counted only after DrawSubset has succeeded.
    scene_stats::countDrawCall(scene_stats::Geometry::Dynamic);

    IDirect3DVertexBuffer9 * rawVertices = nullptr;
    result = mMesh->GetVertexBuffer(&rawVertices);
    if (FAILED(result)) THROW_DX_ERROR(result, "CMeshRenderer::renderContent: Failed to retrieve vertex buffer");
    com_ptr<IDirect3DVertexBuffer9> vertices(rawVertices);
    D3DVERTEXBUFFER_DESC vertexDesc;
    result = vertices->GetDesc(&vertexDesc);
    if (FAILED(result))
        THROW_DX_ERROR(result, "CMeshRenderer::renderContent: Failed to get vertex buffer description");
    IDirect3DIndexBuffer9 * rawIndices = nullptr;
    result = mMesh->GetIndexBuffer(&rawIndices);
    if (FAILED(result)) THROW_DX_ERROR(result, "CMeshRenderer::renderContent: Failed to retrieve index buffer");
    com_ptr<IDirect3DIndexBuffer9> indices(rawIndices);
    D3DINDEXBUFFER_DESC indexDesc;
    indices->GetDesc(&indexDesc);
    // The byte count is the full size of both buffers, not the subset's share of them. It is
    // summed in 64 bits so that two large DWORD sizes cannot wrap around.
    scene_stats::countGeometry(scene_stats::Geometry::Dynamic, mRange.VertexCount,
                               static_cast<std::int64_t>(vertexDesc.Size) + indexDesc.Size);
}
