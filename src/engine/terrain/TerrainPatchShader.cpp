/*
 * Builds a 16-bit index buffer that splits each grid cell into two triangles, and a vertex
 * declaration that reads positions from stream 0 and D3DCOLOR colours from stream 1. The index
 * buffer and declaration are made once in the constructor. The dynamic position and colour buffers
 * live in the default pool, so onResetDevice creates them and onLostDevice drops them. beginRender
 * binds the declaration, the indices and both streams, and render then draws the whole grid as one
 * triangle list.
 */
#include "engine/terrain/TerrainPatchShader.h"

#include "engine/BaseError.h"
#include "engine/device/BufferIterator.h"

#include <stdexcept>

namespace {

template <class T>
com_ptr<T> adopt(T * object) {
    return com_ptr<T>(object);
}

}  // namespace

CTerrainPatchShader::CTerrainPatchShader(IDirect3DDevice9 * device, int cellsX, int cellsZ)
    : mDevice(device), mCellsX(cellsX), mCellsZ(cellsZ) {
    if (!device) throw std::runtime_error("CTerrainPatchShader: no device");
    // Indices are WORDs, so the highest index, vertex count minus one, must fit in 65535. For
    // example, 255x255 cells give 256*256 = 65536 vertices and pass, while 256x255 cells give
    // 257*256 and are rejected.
    if (cellsX < 1 || cellsZ < 1 || (long long)(cellsX + 1) * (cellsZ + 1) > 65536)
        throw std::runtime_error("CTerrainPatchShader: a grid needs 1x1 cells and at most 65536 vertices");

    IDirect3DIndexBuffer9 * indices = nullptr;
    // The managed pool keeps the buffer across device loss, so it is built once here rather than
    // in onResetDevice; its size is six WORDs per cell.
    HRESULT hr = device->CreateIndexBuffer(getIndexCount() * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                           D3DPOOL_MANAGED, &indices, nullptr);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to create index buffer");
    mIndices = adopt(indices);
    {
        BufferIterator<WORD> it(indices, sizeof(WORD), 0, 0, getIndexCount());
        int const w = cellsX + 1;
        // Cells row by row; the winding differs from the terrain patches'.
        for (int row = 0; row < cellsZ; ++row) {
            for (int column = 0; column < cellsX; ++column) {
                // v is the top-left vertex of the cell in row-major order, with w = cellsX + 1
                // vertices per row.
                int const v = row * w + column;
                // For example, with cellsX = 2 (w = 3), cell (row 0, column 1) has v = 1 and gives
                // triangles 1,2,4 and 2,5,4.
                WORD const cell[6] = {WORD(v), WORD(v + 1), WORD(v + w), WORD(v + 1), WORD(v + w + 1), WORD(v + w)};
                for (WORD index : cell) {
                    *it = index;
                    ++it;
                }
            }
        }
        // The buffer is unlocked before it can be bound by beginRender.
        it.unlock();
    }

    // The element types fix the strides used in beginRender and the buffer sizes in onResetDevice:
    // 12 bytes per position and 4 per colour.
    D3DVERTEXELEMENT9 const elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9 * declaration = nullptr;
    hr = device->CreateVertexDeclaration(elements, &declaration);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to create vertex decl");
    mDeclaration = adopt(declaration);
}

CTerrainPatchShader::~CTerrainPatchShader() = default;

void CTerrainPatchShader::onResetDevice() {
    UINT const vertices = static_cast<UINT>(getVertexCount());
    IDirect3DVertexBuffer9 * colours = nullptr;
    // One 4-byte D3DCOLOR per vertex.
    HRESULT hr = mDevice->CreateVertexBuffer(vertices * 4, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFVF_DIFFUSE,
                                             D3DPOOL_DEFAULT, &colours, nullptr);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to create vertex buffer");
    mColours = adopt(colours);
    IDirect3DVertexBuffer9 * positions = nullptr;
    // Three floats, 12 bytes, per vertex position.
    hr = mDevice->CreateVertexBuffer(vertices * 12, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFVF_XYZ,
                                     D3DPOOL_DEFAULT, &positions, nullptr);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to create vertex buffer");
    mPositions = adopt(positions);
}

// Default-pool buffers must all be released before the device is reset; onResetDevice creates them
// again.
void CTerrainPatchShader::onLostDevice() {
    mColours = com_ptr<IDirect3DVertexBuffer9>();
    mPositions = com_ptr<IDirect3DVertexBuffer9>();
}

void CTerrainPatchShader::beginRender() {
    HRESULT hr = mDevice->SetVertexDeclaration(mDeclaration.get());
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to SetVertexDeclaration");
    hr = mDevice->SetIndices(mIndices.get());
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to SetIndices");
    hr = mDevice->SetStreamSource(0, mPositions.get(), 0, 12);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to SetStreamSource 0");
    hr = mDevice->SetStreamSource(1, mColours.get(), 0, 4);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to SetStreamSource 1");
}

void CTerrainPatchShader::render() {
    // The whole grid is drawn from vertex 0 with two triangles per cell (index count / 3).
    HRESULT const hr = mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, getVertexCount(), 0,
                                                     getIndexCount() / 3);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to DrawIndexedPrimitive");
}
