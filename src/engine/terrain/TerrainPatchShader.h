#pragma once
// Draws a regular grid of cells from two vertex streams (positions in
// stream 0, colours in stream 1) with a shared 16-bit index buffer. The
// creator registers it with a CLostResetContext and fills both dynamic
// streams each time they are created.
#include "engine/com_ptr.h"
#include "engine/device/LostResetListener.h"
#include "engine/geometry/AABox.h"

#include <d3d9.h>

class CTerrainPatchShader : public ILostResetListener {
public:
    // Builds the index buffer and the vertex declaration. Cell counts below
    // 1, or grids of more than 65536 vertices, are a std::runtime_error;
    // failing Direct3D calls throw EDXError.
    CTerrainPatchShader(IDirect3DDevice9 * device, int cellsX, int cellsZ);
    // Copies share the Direct3D objects, each holding its own references.
    CTerrainPatchShader(CTerrainPatchShader const &) = default;
    CTerrainPatchShader & operator=(CTerrainPatchShader const &) = default;
    ~CTerrainPatchShader() override;

    void beginRender();
    void render();
    void endRender() {}

    // Creates the dynamic colour and position streams; loss releases them.
    void onResetDevice() override;
    void onLostDevice() override;

    CAABox const & getAABBox() const { return mBox; }
    int getVertexCount() const { return (mCellsX + 1) * (mCellsZ + 1); }
    int getIndexCount() const { return mCellsX * mCellsZ * 6; }
    IDirect3DVertexBuffer9 * getPositions() const { return mPositions.get(); }
    IDirect3DVertexBuffer9 * getColours() const { return mColours.get(); }
    IDirect3DIndexBuffer9 * getIndices() const { return mIndices.get(); }

private:
    IDirect3DDevice9 * mDevice;  // not owned
    com_ptr<IDirect3DVertexDeclaration9> mDeclaration;
    com_ptr<IDirect3DIndexBuffer9> mIndices;
    com_ptr<IDirect3DVertexBuffer9> mColours;
    com_ptr<IDirect3DVertexBuffer9> mPositions;
    CAABox mBox;
    int mCellsX;
    int mCellsZ;
};
