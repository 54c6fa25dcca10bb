// Glyph indices and ABC widths through a script cache that keeps the font.
#include <usp10.h>

#include "text/gdi.h"

#include <mutex>
#include <unordered_set>

namespace {

// The object a SCRIPT_CACHE handle points to. It holds the face, so later calls with a filled
// cache need no DC.
struct ScriptCache {
    std::shared_ptr<platform::text::FontFace> face;
};

struct Caches {
    std::mutex mutex;
    std::unordered_set<ScriptCache *> live;
};

// Allocated once and never deleted, so it stays valid for calls made during static destruction.
Caches & caches() {
    static auto * instance = new Caches;
    return *instance;
}

// The face of a filled cache, or of the DC's font (filling the cache).
HRESULT cachedFace(HDC dc, SCRIPT_CACHE * cache, std::shared_ptr<platform::text::FontFace> * face) {
    if (!cache) return E_INVALIDARG;
    Caches & c = caches();
    if (*cache) {
        std::lock_guard<std::mutex> lock(c.mutex);
        auto * entry = static_cast<ScriptCache *>(*cache);
        // A filled cache must be one created here and not yet freed; any other pointer gives
        // E_INVALIDARG without being dereferenced.
        if (!c.live.count(entry)) return E_INVALIDARG;
        *face = entry->face;
        return S_OK;
    }
    // An empty cache with no DC gives E_PENDING; the caller has to supply a DC to fill the cache.
    if (!dc) return E_PENDING;
    *face = platform::text::selectedFace(dc);
    if (!*face) return E_HANDLE;
    // Allocated before taking the lock; only the registration is done under it.
    auto * entry = new ScriptCache{*face};
    std::lock_guard<std::mutex> lock(c.mutex);
    c.live.insert(entry);
    *cache = entry;
    return S_OK;
}

}  // namespace

HRESULT WINAPI ScriptGetCMap(HDC dc, SCRIPT_CACHE * cache, WCHAR const * chars, int count, DWORD, WORD * glyphs) {
    // A count of zero is accepted even with null buffers.
    if (count < 0 || (count > 0 && (!chars || !glyphs))) return E_INVALIDARG;
    std::shared_ptr<platform::text::FontFace> face;
    HRESULT hr = cachedFace(dc, cache, &face);
    if (FAILED(hr)) return hr;
    HRESULT result = S_OK;
    for (int i = 0; i < count; ++i) {
        unsigned glyph = face->glyphIndex(static_cast<uint32_t>(chars[i]));
        if (glyph > 0xFFFF) glyph = 0;  // beyond what a glyph index holds
        // Any character that maps to glyph 0 makes the result S_FALSE, but every other glyph is
        // still written.
        if (glyph == 0) result = S_FALSE;
        glyphs[i] = static_cast<WORD>(glyph);
    }
    return result;
}

HRESULT WINAPI ScriptGetGlyphABCWidth(HDC dc, SCRIPT_CACHE * cache, WORD glyph, ABC * abc) {
    if (!abc) return E_INVALIDARG;
    *abc = ABC{};
    std::shared_ptr<platform::text::FontFace> face;
    HRESULT hr = cachedFace(dc, cache, &face);
    if (FAILED(hr)) return hr;
    platform::text::GlyphMetrics m;
    if (!face->glyphMetrics(glyph, &m)) return E_INVALIDARG;
    abc->abcA = m.a;
    abc->abcB = static_cast<UINT>(m.b);
    abc->abcC = m.c;
    return S_OK;
}

HRESULT WINAPI ScriptFreeCache(SCRIPT_CACHE * cache) {
    if (!cache) return E_INVALIDARG;
    if (!*cache) return S_OK;
    Caches & c = caches();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto * entry = static_cast<ScriptCache *>(*cache);
    // A cache not in the live set is rejected and left unchanged. On success the caller's handle
    // is cleared, so it cannot be freed twice.
    if (!c.live.erase(entry)) return E_INVALIDARG;
    delete entry;
    *cache = nullptr;
    return S_OK;
}
