/*
 * Turns 2D positions and colours into pre-transformed screen vertices at a fixed depth of 0.9 with
 * an rhw of 1. These vertices are drawn from user memory in every pass of "primitive.fx", which is
 * looked up again at each draw. Every polygon overload ends in the per-vertex-colour version,
 * which checks the count and the pointers. Triangles ignore the texture. The lost and reset
 * handlers do nothing because the renderer owns no device resource.
 */
#include "engine/scene/PrimitiveRenderer.h"

#include "engine/BaseError.h"
#include "engine/device/EffectRenderPass.h"
#include "engine/device/LostResetContext.h"
#include "engine/resource/EffectBundle.h"

#include <string>
#include <vector>

namespace {

char const kPrimitiveEffect[] = "primitive.fx";
float const kScreenDepth = 0.9f;

SVertexXyzRhwDiffuseTex1 screenVertex(D3DXVECTOR2 const & position, DWORD color, float u, float v) {
    return SVertexXyzRhwDiffuseTex1{position.x, position.y, kScreenDepth, 1.0f, color, u, v};
}

// Whether a fan of count vertices is drawn; too many is refused outright.
bool acceptPolygon(int count) {
    // The size check comes before the minimum, so a count of 300 throws while a count of 2 just
    // returns false.
    if (count > CPrimitiveRenderer::kMaxPolygonVertices)
        THROW_BASE_ERROR("CPrimitiveRenderer: a polygon of " + std::to_string(count) + " vertices exceeds " +
                         std::to_string(CPrimitiveRenderer::kMaxPolygonVertices));
    return count >= 3;
}

}  // namespace

CPrimitiveRenderer::CPrimitiveRenderer(CLostResetContext & context) : mContext(&context), mTexture(nullptr) {
    mContext->registerListener(*this);
}

CPrimitiveRenderer::~CPrimitiveRenderer() { mContext->removeListener(*this); }

void CPrimitiveRenderer::onResetDevice() {}

void CPrimitiveRenderer::onLostDevice() {}

void CPrimitiveRenderer::renderTriangle2D(D3DXVECTOR2 const & a, D3DXVECTOR2 const & b, D3DXVECTOR2 const & c,
                                          DWORD colorA, DWORD colorB, DWORD colorC) {
    SVertexXyzRhwDiffuseTex1 const vertices[3] = {screenVertex(a, colorA, 0, 0), screenVertex(b, colorB, 0, 0),
                                                  screenVertex(c, colorC, 0, 0)};
    // One primitive from three list vertices, all with texture coordinates 0.
    draw(D3DPT_TRIANGLELIST, 1, vertices, false);
}

void CPrimitiveRenderer::renderTriangle2D(D3DXVECTOR2 const & a, D3DXVECTOR2 const & b, D3DXVECTOR2 const & c,
                                          DWORD color) {
    renderTriangle2D(a, b, c, color, color, color);
}

void CPrimitiveRenderer::renderPoly2D(int count, D3DXVECTOR2 const * positions, D3DXVECTOR2 const * uvs,
                                      DWORD const * colors) {
    // A null positions or colors array is skipped without an error, but a null uvs array is
    // allowed.
    if (!acceptPolygon(count) || !positions || !colors) return;
    std::vector<SVertexXyzRhwDiffuseTex1> vertices;
    vertices.reserve(count);
    for (int i = 0; i < count; ++i) {
        float const u = uvs ? uvs[i].x : 0.0f;
        float const v = uvs ? uvs[i].y : 0.0f;
        vertices.push_back(screenVertex(positions[i], colors[i], u, v));
    }
    // A fan of n vertices forms n − 2 triangles; for example, a pentagon of 5 vertices draws 3.
    draw(D3DPT_TRIANGLEFAN, static_cast<UINT>(count - 2), vertices.data(), true);
}

void CPrimitiveRenderer::renderPoly2D(int count, D3DXVECTOR2 const * positions, D3DXVECTOR2 const * uvs,
                                      DWORD color) {
    // The count is checked here as well, so an oversized count throws before the colour vector is
    // allocated.
    if (!acceptPolygon(count)) return;
    std::vector<DWORD> const colors(count, color);
    renderPoly2D(count, positions, uvs, colors.data());
}

void CPrimitiveRenderer::renderPoly2D(int count, D3DXVECTOR2 const * positions, DWORD color) {
    renderPoly2D(count, positions, nullptr, color);
}

void CPrimitiveRenderer::draw(D3DPRIMITIVETYPE type, UINT primitives, SVertexXyzRhwDiffuseTex1 const * vertices,
                              bool textured) {
    ID3DXEffect * effect = CEffectBundle::instance().getResourceById(CResourceId(kPrimitiveEffect));
    // If the effect cannot be found, nothing is drawn and no error is raised.
    if (!effect) return;
    // An untextured draw leaves "tBase" as it was last set.
    if (textured) effect->SetTexture("tBase", mTexture);
    IDirect3DDevice9 & device = mContext->device();
    // Every pass sets the FVF and then draws the same vertices with the same primitive count.
    for (CEffectRenderPass pass(*effect, D3DXFX_DONOTSAVESTATE); pass; ++pass) {
        device.SetFVF(SVertexXyzRhwDiffuseTex1::FVF);
        device.DrawPrimitiveUP(type, primitives, vertices, sizeof(SVertexXyzRhwDiffuseTex1));
    }
}
