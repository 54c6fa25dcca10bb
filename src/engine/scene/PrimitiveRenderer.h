#pragma once
// Screen-space triangles and polygon fans for overlays such as selection
// boxes, drawn from user memory with the effect "primitive.fx".
#include "engine/device/LostResetListener.h"
#include "engine/device/VertexFormats.h"

#include <d3d9.h>
#include <d3dx9.h>

class CLostResetContext;

class CPrimitiveRenderer : public ILostResetListener {
public:
    // The most vertices one polygon may have.
    static int const kMaxPolygonVertices = 256;

    // Registers with the context, which must outlive the renderer.
    explicit CPrimitiveRenderer(CLostResetContext & context);
    ~CPrimitiveRenderer() override;
    CPrimitiveRenderer(CPrimitiveRenderer const &) = delete;
    CPrimitiveRenderer & operator=(CPrimitiveRenderer const &) = delete;

    // The texture of polygons (borrowed; null at first). Triangles draw untextured.
    void setTexture(IDirect3DTexture9 * texture) { mTexture = texture; }
    IDirect3DTexture9 * getTexture() const { return mTexture; }

    void renderTriangle2D(D3DXVECTOR2 const & a, D3DXVECTOR2 const & b, D3DXVECTOR2 const & c, DWORD colorA,
                          DWORD colorB, DWORD colorC);
    void renderTriangle2D(D3DXVECTOR2 const & a, D3DXVECTOR2 const & b, D3DXVECTOR2 const & c, DWORD color);

    // A triangle fan over count vertices; uvs may be null (texture
    // coordinates 0). Fewer than 3 vertices draw nothing; more than
    // kMaxPolygonVertices is an EBaseError and draws nothing.
    void renderPoly2D(int count, D3DXVECTOR2 const * positions, D3DXVECTOR2 const * uvs, DWORD const * colors);
    void renderPoly2D(int count, D3DXVECTOR2 const * positions, D3DXVECTOR2 const * uvs, DWORD color);
    void renderPoly2D(int count, D3DXVECTOR2 const * positions, DWORD color);

    void onResetDevice() override;
    void onLostDevice() override;

private:
    void draw(D3DPRIMITIVETYPE type, UINT primitives, SVertexXyzRhwDiffuseTex1 const * vertices, bool textured);

    CLostResetContext * mContext;
    IDirect3DTexture9 * mTexture;
};
