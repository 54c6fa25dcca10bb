#pragma once
// Glyph indices and widths of the font selected into a device context.
#include "windows.h"

#ifndef E_PENDING
#define E_PENDING (static_cast<HRESULT>(0x8000000Au))
#endif

// Per-font data kept between calls; null at first, freed by ScriptFreeCache.
typedef void * SCRIPT_CACHE;

// Glyph of each character (whole code points); a character the font lacks
// gets glyph 0 and the result is S_FALSE. With a filled cache the DC may be
// null; with neither the result is E_PENDING.
HRESULT WINAPI ScriptGetCMap(HDC dc, SCRIPT_CACHE * cache, WCHAR const * chars, int count, DWORD flags,
                             WORD * glyphs);
HRESULT WINAPI ScriptGetGlyphABCWidth(HDC dc, SCRIPT_CACHE * cache, WORD glyph, ABC * abc);
HRESULT WINAPI ScriptFreeCache(SCRIPT_CACHE * cache);
