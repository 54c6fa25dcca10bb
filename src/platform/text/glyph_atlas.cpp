// Glyph pages packed in shelves, a free texel between glyphs so that
// filtering never reaches a neighbour.
#include "text/glyph_atlas.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace text {

namespace {

// Side of every shared page in texels. A glyph whose width or rows, plus a one-texel margin on
// each side, exceeds this gets a page of its own instead.
constexpr UINT kPageSize = 256;
// Transparent white: filtering at a glyph's edge keeps its colour.
constexpr DWORD kClearTexel = 0x00FFFFFFu;

// Doubles from 1 until reaching n, stopping at 2^30 so the shift cannot overflow. For example, 302
// gives 512, and 0 or 1 gives 1.
UINT powerOfTwoAtLeast(UINT n) {
    UINT size = 1;
    while (size < n && size < (1u << 30)) size <<= 1;
    return size;
}

}  // namespace

// Releases every page this atlas created. Entries only borrow these pointers, so no Entry may be
// used after the atlas is gone.
GlyphAtlas::~GlyphAtlas() {
    for (IDirect3DTexture9 * page : pages_) page->Release();
}

// Creates a square managed A8R8G8B8 page and clears it to kClearTexel, so the free texels between
// glyphs stay transparent. Only then is the page recorded for release. On a creation or lock
// failure it returns null and records nothing.
IDirect3DTexture9 * GlyphAtlas::newPage(UINT size) {
    IDirect3DTexture9 * page = nullptr;
    if (FAILED(device_->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &page, nullptr)) || !page)
        return nullptr;
    D3DLOCKED_RECT locked{};
    if (FAILED(page->LockRect(0, &locked, nullptr, 0))) {
        page->Release();
        return nullptr;
    }
    auto * bits = static_cast<BYTE *>(locked.pBits);
    for (UINT y = 0; y < size; ++y) {
        // Rows are Pitch bytes apart, which can be more than size * 4.
        auto * row = reinterpret_cast<DWORD *>(bits + static_cast<size_t>(y) * locked.Pitch);
        std::fill(row, row + size, kClearTexel);
    }
    page->UnlockRect(0);
    pages_.push_back(page);
    return page;
}

// Only the target rectangle is locked, so row 0 of the locked bits is the rectangle's top row.
// Coverage rows in the image are packed width bytes apart. Each texel becomes white, with the
// coverage byte as its alpha.
bool GlyphAtlas::upload(IDirect3DTexture9 * page, RECT const & where, GlyphImage const & image) {
    D3DLOCKED_RECT locked{};
    if (FAILED(page->LockRect(0, &locked, &where, 0))) return false;
    auto * bits = static_cast<BYTE *>(locked.pBits);
    for (int y = 0; y < image.rows; ++y) {
        auto * row = reinterpret_cast<DWORD *>(bits + static_cast<size_t>(y) * locked.Pitch);
        uint8_t const * coverage = image.coverage.data() + static_cast<size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x) row[x] = (static_cast<DWORD>(coverage[x]) << 24) | kClearTexel;
    }
    page->UnlockRect(0);
    return true;
}

// Any cached entry is returned as stored, including an empty one, so a glyph is rendered at most
// once.
GlyphAtlas::Entry GlyphAtlas::find(FontFace & face, unsigned glyph) {
    auto found = entries_.find(glyph);
    if (found != entries_.end()) return found->second;

    Entry entry;
    std::shared_ptr<GlyphImage const> image = face.glyphImage(glyph);
    // A glyph with no image or no area is cached as empty, so it is not asked for again.
    if (!image || image->width <= 0 || image->rows <= 0) {
        entries_.emplace(glyph, entry);
        return entry;
    }
    entry.left = image->left;
    entry.top = image->top;
    LONG const width = image->width, rows = image->rows;

    D3DCAPS9 caps{};
    device_->GetDeviceCaps(&caps);
    UINT const largest = std::min(caps.MaxTextureWidth, caps.MaxTextureHeight);
    RECT where{};
    IDirect3DTexture9 * page = nullptr;
    // Example: a 300 x 40 glyph needs 302 > 256 texels, so it gets its own page of
    // powerOfTwoAtLeast(302) = 512 texels, with the glyph placed at (1, 1).
    if (static_cast<UINT>(width) + 2 > kPageSize || static_cast<UINT>(rows) + 2 > kPageSize) {
        // A glyph too big for a shared page gets one of its own.
        UINT size = powerOfTwoAtLeast(static_cast<UINT>(std::max(width, rows)) + 2);
        // A glyph larger than the device's largest texture is cached as empty for good.
        if (size > largest) {
            entries_.emplace(glyph, entry);
            return entry;
        }
        page = newPage(size);
        // A failed page creation is not cached, so the next find tries again.
        if (!page) return entry;
        where = {1, 1, 1 + width, 1 + rows};
    } else {
        LONG const size = static_cast<LONG>(kPageSize);
        // When the glyph and its gap would pass the right edge, a new shelf starts below the
        // tallest glyph of the current shelf, one free texel lower. For example, shelfY_ 1 with
        // shelfHeight_ 20 gives a new shelfY_ of 22.
        if (shelfPage_ && shelfX_ + width + 1 > size) {
            shelfX_ = 1;
            shelfY_ += shelfHeight_ + 1;
            shelfHeight_ = 0;
        }
        // With no page yet, or no room below for the new shelf, a fresh page is started. The
        // previous page stays in pages_ and keeps serving its existing entries.
        if (!shelfPage_ || shelfY_ + rows + 1 > size) {
            IDirect3DTexture9 * fresh = newPage(kPageSize);
            if (!fresh) return entry;
            shelfPage_ = fresh;
            shelfX_ = shelfY_ = 1;
            shelfHeight_ = 0;
        }
        page = shelfPage_;
        where = {shelfX_, shelfY_, shelfX_ + width, shelfY_ + rows};
        // Advances by the width plus one free texel, the gap that keeps filtering off the
        // neighbour.
        shelfX_ += width + 1;
        shelfHeight_ = std::max(shelfHeight_, rows);
    }
    // A failed upload also leaves the glyph uncached, so it is retried later. Its shelf space is
    // still used up.
    if (!upload(page, where, *image)) return entry;
    entry.page = page;
    entry.source = where;
    entries_.emplace(glyph, entry);
    return entry;
}

}  // namespace text
}  // namespace platform
