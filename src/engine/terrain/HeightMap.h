#pragma once
// The ground as a regular grid of 16-bit heights: sampling, bilinear
// projection of world points onto the grid, and per-sample normals.
//
// Rows grow with world z and columns with world x; sample (c, r) sits at
// world ((c + 0.5) * size.x / width, (r + 0.5) * size.z / height).
#include <d3dx9math.h>

#include <cstdint>
#include <vector>

struct SHeightMap16Desc;

class CHeightMap {
public:
    // Empty, of size (1, 1, 1).
    CHeightMap();

    unsigned width() const { return mWidth; }
    unsigned height() const { return mHeight; }
    D3DXVECTOR3 const & size() const { return mSize; }
    bool empty() const { return mHeights.empty(); }

    // x and z: the world extent; y: the world height of the raw value 65535.
    void setSize(D3DXVECTOR3 const & size);
    float getHeightScale() const { return mHeightScale; }

    // Indices are not checked: callers keep them inside the grid.
    // raw / 65535
    float getHeight(int col, int row) const { return mHeights[col + row * mWidth] * (1.0f / 65535.0f); }
    std::uint16_t getHeightRaw(int col, int row) const { return mHeights[col + row * mWidth]; }
    float getHeightDif(int col1, int row1, int col2, int row2) const {
        return getHeight(col1, row1) - getHeight(col2, row2);
    }
    // Element col + row * width of the normals, which are kept in image row
    // order (stored row 0 is the grid's last row).
    void getNormal(int col, int row, D3DXVECTOR3 & out) const { out = mNormals[col + row * mWidth]; }

    // The world height under in (bilinear between the four samples around
    // it). False, with out = in, for a point half a cell or more outside the
    // grid.
    bool projectDown(D3DXVECTOR3 const & in, D3DXVECTOR3 & out) const;
    // The same, clamped to the grid: beyond the last column or row the edge
    // value, before the first one extrapolated by at most one cell. False
    // only for an empty grid.
    bool projectDownBound(D3DXVECTOR3 const & in, D3DXVECTOR3 & out) const;

    // A grid of (desc.width + 1) x (desc.height + 1) samples, the extra
    // column and row repeating their neighbours; size = maxCorner - minCorner.
    void loadHeightMapFromRaw16(SHeightMap16Desc const & desc);
    // The same from the first byte of each pixel of an 8-bit image.
    void loadHeightMapFromRGB(unsigned cols, unsigned rows, unsigned pixelStep, unsigned rowStep,
                              unsigned char const * pixels);
    // extentX and extentZ over divisions are the distances between
    // neighbouring samples; heightScale is the world height of raw 65535.
    void generateNormals(float extentX, float heightScale, float extentZ, int divisions);

private:
    // Bilinear blend of the raw samples of a cell and its next column and
    // row (the cell itself where the grid ends) at fractions tx and tz.
    float blendRaw(int col, int row, float tx, float tz) const;
    void resize(unsigned width, unsigned height);
    // The last column copies the one before it, then the last row the row before it.
    void repeatLastColumnAndRow();

    std::vector<std::uint16_t> mHeights;
    std::vector<D3DXVECTOR3> mNormals;
    unsigned mWidth;
    unsigned mHeight;
    D3DXVECTOR3 mSize;
    float mSamplesPerUnitX;
    float mSamplesPerUnitZ;
    float mHeightScale;
};
