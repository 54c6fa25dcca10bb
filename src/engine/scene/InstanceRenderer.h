#pragma once
// One small model mesh drawn many times from one index buffer: copy i of the
// model's indices is offset by i model vertices, the copies' positions come
// from a dynamic stream that the owner fills each update, and the texture
// coordinates from a second stream that repeats the model's.
#include "engine/com_ptr.h"
#include "engine/device/LostResetListener.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <vector>

class CLostResetContext;

class CInstanceRenderer : public ILostResetListener {
public:
    typedef D3DXVECTOR3 PositionVertex;

    // Copies the model: indexCount 16-bit indices and vertexCount vertices
    // laid out as fvf (position first; the texture coordinate is read at
    // byte 24 of each vertex when the vertex is that long, else it is 0).
    // An FVF without a position, or so many copies that their indices would
    // pass 65535, is an EBaseError; Direct3D failures are EDXErrors. The
    // context is borrowed; the owner registers the renderer with it, which
    // makes the streams.
    CInstanceRenderer(CLostResetContext & context, unsigned short * indices, unsigned indexCount, void * vertices,
                      unsigned vertexCount, unsigned fvf, unsigned maxInstances);
    // Leaves the context and releases every buffer.
    ~CInstanceRenderer() override;
    CInstanceRenderer(CInstanceRenderer const &) = delete;
    CInstanceRenderer & operator=(CInstanceRenderer const &) = delete;

    unsigned getIndexCount() const { return mModelIndexCount * mMaxInstances; }
    unsigned getVertexCount() const { return mModelVertexCount * mMaxInstances; }
    unsigned getMaxInstances() const { return mMaxInstances; }

    // The model's positions moved by the matrix, in model order.
    void fillPrototyeObj(D3DXMATRIX const & matrix, PositionVertex * out) const;

    void onResetDevice() override;
    void onLostDevice() override;

protected:
    // A model vertex as copied: position at byte 0, texture coordinate at byte 24.
    struct SModelVertex {
        BYTE bytes[32];
    };

    std::vector<SModelVertex> mModelVertices;
    unsigned mMaxInstances;
    unsigned mModelIndexCount;
    unsigned mModelVertexCount;
    CLostResetContext & mContext;
    com_ptr<IDirect3DVertexDeclaration9> mDeclaration;
    com_ptr<IDirect3DIndexBuffer9> mIndexBuffer;
    com_ptr<IDirect3DVertexBuffer9> mTexCoords;   // null while the device is lost
    com_ptr<IDirect3DVertexBuffer9> mPositions;   // null while the device is lost
};
