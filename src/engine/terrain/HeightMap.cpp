/*
 * Stores raw 16-bit heights row by row at index col + row * width. Loaders fill the grid from a
 * 16-bit record or from image bytes and add a repeated last column and row. setSize derives the
 * samples-per-unit and height scale that projectDown uses, so it must follow any change of width
 * or height. projectDownBound reads mSize directly instead. Normals are a separate array, filled
 * only by generateNormals and stored with the rows in reverse order.
 */
#include "engine/terrain/HeightMap.h"

#include "engine/terrain/HeightMap16.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The eight neighbours of a sample in ring order: (column, row) offsets.
int const ring[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

// This is the normal given to every sample before any is computed.
D3DXVECTOR3 const up(0.0f, 1.0f, 0.0f);

}  // namespace

// The default scale maps raw 65535 to height 1, matching the size (1, 1, 1). The samples-per-unit
// values stay 0 until setSize, so projectDown sees every point at grid position -0.5.
CHeightMap::CHeightMap()
    : mWidth(0),
      mHeight(0),
      mSize(1.0f, 1.0f, 1.0f),
      mSamplesPerUnitX(0.0f),
      mSamplesPerUnitZ(0.0f),
      mHeightScale(1.0f / 65535.0f) {}

void CHeightMap::setSize(D3DXVECTOR3 const & size) {
    mSize = size;
    // This uses the current width and height. For example, 257 samples over 512 units gives about
    // 0.502 samples per unit.
    mSamplesPerUnitX = static_cast<float>(mWidth) / size.x;
    mSamplesPerUnitZ = static_cast<float>(mHeight) / size.z;
    mHeightScale = size.y / 65535.0f;
}

float CHeightMap::blendRaw(int col, int row, float tx, float tz) const {
    // At the last column or row, the neighbour is the sample itself, so the blend along that axis
    // returns that sample for any fraction.
    int const nextCol = col + 1 < static_cast<int>(mWidth) ? col + 1 : col;
    int const nextRow = row + 1 < static_cast<int>(mHeight) ? row + 1 : row;
    float const h00 = getHeightRaw(col, row);
    float const h10 = getHeightRaw(nextCol, row);
    float const h01 = getHeightRaw(col, nextRow);
    float const h11 = getHeightRaw(nextCol, nextRow);
    return (h00 * (1.0f - tx) + h10 * tx) * (1.0f - tz) + (h01 * (1.0f - tx) + h11 * tx) * tz;
}

bool CHeightMap::projectDown(D3DXVECTOR3 const & in, D3DXVECTOR3 & out) const {
    // The 0.5 moves the point to sample centres; for example, with width 4 and size.x 8, in.x 3
    // gives 1.5 - 0.5 = 1.0, which is column 1 with fraction 0.
    float const fx = in.x * mSamplesPerUnitX - 0.5f;
    float const fz = in.z * mSamplesPerUnitZ - 0.5f;
    // A truncated index below 0 or at the grid's end is outside; compared
    // as floats first, since far points (and NaN) do not fit an int.
    if (!(fx > -1.0f && fx < static_cast<float>(mWidth) && fz > -1.0f && fz < static_cast<float>(mHeight))) {
        out = in;
        return false;
    }
    // Truncation goes toward zero, so fx in (-1, 0) still lands in column 0, with a negative
    // fraction that extrapolates.
    int const col = static_cast<int>(fx);
    int const row = static_cast<int>(fz);
    out.x = in.x;
    out.z = in.z;
    out.y = mHeightScale * blendRaw(col, row, fx - static_cast<float>(col), fz - static_cast<float>(row));
    return true;
}

bool CHeightMap::projectDownBound(D3DXVECTOR3 const & in, D3DXVECTOR3 & out) const {
    if (mWidth == 0 || mHeight == 0) return false;
    // u and v are fractions of the extent. The output x and z are rebuilt from them, so they match
    // the input up to rounding.
    float const u = in.x / mSize.x;
    float const v = in.z / mSize.z;
    float const fx = static_cast<float>(mWidth) * u - 0.5f;
    float const fz = static_cast<float>(mHeight) * v - 0.5f;
    // The fractions belong to the unclamped cell: before the first column
    // or row the first cell extrapolates.
    float const truncX = std::trunc(fx);
    float const truncZ = std::trunc(fz);
    // A non-finite position blends with fraction 0, which gives the clamped sample itself.
    float const tx = std::isfinite(fx) ? fx - truncX : 0.0f;
    float const tz = std::isfinite(fz) ? fz - truncZ : 0.0f;
    float const lastCol = static_cast<float>(mWidth - 1);
    float const lastRow = static_cast<float>(mHeight - 1);
    // For example, with width 4 and fx 5.7, the column is 3 and tx is 0.7, but at the last column
    // blendRaw returns sample 3. With fx -0.4, the column is 0 and tx is -0.4, giving h0 * 1.4 -
    // h1 * 0.4. With fx -3.4, the fraction is also -0.4, so extrapolation never exceeds one cell.
    int const col = truncX > 0.0f ? static_cast<int>(std::min(truncX, lastCol)) : 0;
    int const row = truncZ > 0.0f ? static_cast<int>(std::min(truncZ, lastRow)) : 0;
    // The fixed 1/65535 times mSize.y gives the same result as mHeightScale after setSize.
    float const value = blendRaw(col, row, tx, tz) * (1.0f / 65535.0f);
    out = D3DXVECTOR3(u * mSize.x, value * mSize.y, v * mSize.z);
    return true;
}

void CHeightMap::resize(unsigned width, unsigned height) {
    mWidth = width;
    mHeight = height;
    // All samples start at 0.
    mHeights.assign(std::size_t(width) * height, 0);
}

void CHeightMap::repeatLastColumnAndRow() {
    // At least two columns and two rows are needed for the last ones to have a neighbour to copy.
    if (mWidth < 2 || mHeight < 2) return;
    for (unsigned r = 0; r < mHeight; ++r) {
        std::size_t const rowStart = std::size_t(r) * mWidth;
        mHeights[rowStart + mWidth - 1] = mHeights[rowStart + mWidth - 2];
    }
    // The whole row is copied, including the corner that the loop has just set.
    std::copy_n(mHeights.begin() + std::size_t(mHeight - 2) * mWidth, mWidth,
                mHeights.begin() + std::size_t(mHeight - 1) * mWidth);
}

void CHeightMap::loadHeightMapFromRaw16(SHeightMap16Desc const & desc) {
    // A mismatched record throws before the grid is touched.
    if (desc.heights.size() != std::size_t(desc.width) * desc.height)
        throw std::runtime_error("CHeightMap: the height-map record does not hold width * height heights");
    // setSize follows resize so that the samples per unit use the widened grid; the world size
    // then spans desc.width + 1 samples.
    resize(desc.width + 1, desc.height + 1);
    setSize(desc.maxCorner - desc.minCorner);
    // Source rows are desc.width values apart, while grid rows are mWidth = desc.width + 1 apart.
    // The extra column and row stay 0 until repeatLastColumnAndRow fills them.
    for (unsigned r = 0; r < desc.height; ++r)
        std::copy_n(desc.heights.begin() + std::size_t(r) * desc.width, desc.width,
                    mHeights.begin() + std::size_t(r) * mWidth);
    repeatLastColumnAndRow();
}

void CHeightMap::loadHeightMapFromRGB(unsigned cols, unsigned rows, unsigned pixelStep, unsigned rowStep,
                                      unsigned char const * pixels) {
    resize(cols + 1, rows + 1);
    // The current size is kept, and its per-unit values are recomputed for the new width.
    setSize(mSize);
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned c = 0; c < cols; ++c)
            mHeights[c + std::size_t(r) * mWidth] = static_cast<std::uint16_t>(
                65535.0f * (pixels[std::size_t(r) * rowStep + std::size_t(c) * pixelStep] / 255.0f));
    repeatLastColumnAndRow();
}

void CHeightMap::generateNormals(float extentX, float heightScale, float extentZ, int divisions) {
    // Every normal starts pointing up, which is all that a grid of fewer than three samples per
    // side keeps.
    mNormals.assign(std::size_t(mWidth) * mHeight, up);
    // Without an interior sample there is nothing to compute or copy: the
    // grid stays flat-shaded.
    if (mWidth < 3 || mHeight < 3) return;

    float const dx = extentX / static_cast<float>(divisions);
    float const dz = extentZ / static_cast<float>(divisions);
    int const width = static_cast<int>(mWidth);
    int const height = static_cast<int>(mHeight);
    // Grid row r goes to stored row height - 1 - r, the image row order that getNormal reads.
    auto stored = [&](int col, int row) -> D3DXVECTOR3 & {
        return mNormals[col + std::size_t(height - 1 - row) * mWidth];
    };

    for (int row = 1; row <= height - 2; ++row) {
        for (int col = 1; col <= width - 2; ++col) {
            float const centre = getHeight(col, row);
            D3DXVECTOR3 v[8];
            // Each of the eight vectors holds the horizontal offset to one neighbour and, as its
            // vertical part, the centre's height minus that neighbour's. It is normalised so that
            // every neighbour weighs the same.
            for (int k = 0; k < 8; ++k) {
                int const dcol = ring[k][0];
                int const drow = ring[k][1];
                float const rise = heightScale * (centre - getHeight(col + dcol, row + drow));
                v[k] = D3DXVECTOR3(static_cast<float>(dcol) * dx, rise, static_cast<float>(drow) * dz);
                D3DXVec3Normalize(&v[k], &v[k]);
            }
            D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
            for (int k = 0; k < 8; ++k) {
                D3DXVECTOR3 cross;
                // This crosses each pair of consecutive ring vectors; the % 8 closes the ring with
                // the pair (0, 7), giving eight crosses in all.
                D3DXVec3Cross(&cross, &v[(k + 1) % 8], &v[k]);
                sum += cross;
            }
            // Vertical part halved: slopes shade steeper than they are.
            D3DXVECTOR3 normal(-sum.x, 0.5f * sum.y, -sum.z);
            D3DXVec3Normalize(&normal, &normal);
            stored(col, row) = normal;
        }
    }

    // Borders copy their interior neighbours (stored rows and columns).
    auto at = [&](int col, int storedRow) -> D3DXVECTOR3 & {
        return mNormals[col + std::size_t(storedRow) * mWidth];
    };
    // Edge rows and columns take their inward neighbour, skipping the corners. The corners then
    // take their diagonal interior neighbour, since neither loop reaches them.
    for (int col = 1; col <= width - 2; ++col) {
        at(col, 0) = at(col, 1);
        at(col, height - 1) = at(col, height - 2);
    }
    for (int row = 1; row <= height - 2; ++row) {
        at(0, row) = at(1, row);
        at(width - 1, row) = at(width - 2, row);
    }
    at(0, 0) = at(1, 1);
    at(width - 1, 0) = at(width - 2, 1);
    at(0, height - 1) = at(1, height - 2);
    at(width - 1, height - 1) = at(width - 2, height - 2);
}
