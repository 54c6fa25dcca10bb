#pragma once
// Draws one attribute subset of a mesh that its owner prepares (the segments
// of skinned meshes). The mesh is borrowed; the renderer keeps a vertex
// declaration made from the mesh's layout, with the palette indices read as
// a D3DCOLOR.
#include <d3d9.h>
#include <d3dx9.h>

class CMeshRenderer {
public:
    // The range is the attribute table's first entry of that id, the whole
    // mesh when the table is empty, and an empty range of that id when the
    // table has no such entry. Failures throw EDXError.
    CMeshRenderer(DWORD attributeId, ID3DXBaseMesh & mesh);
    ~CMeshRenderer();
    CMeshRenderer(CMeshRenderer const &) = delete;
    CMeshRenderer & operator=(CMeshRenderer const &) = delete;

    // Draws the subset with the mesh's own declaration, then counts it.
    void renderContent(IDirect3DDevice9 & device);

    DWORD getAttrId() const { return mAttributeId; }
    ID3DXBaseMesh & getMesh() const { return *mMesh; }
    D3DXATTRIBUTERANGE const & getAttributeRange() const { return mRange; }
    IDirect3DVertexDeclaration9 * getVertexDeclaration() const { return mDeclaration; }
    DWORD getVertexSize() const { return mVertexSize; }

private:
    DWORD mAttributeId;
    ID3DXBaseMesh * mMesh;
    IDirect3DVertexDeclaration9 * mDeclaration;
    D3DXATTRIBUTERANGE mRange;
    DWORD mVertexSize;
};
