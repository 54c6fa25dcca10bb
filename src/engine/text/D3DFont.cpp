/*
 * Draws ASCII characters 32 to 126 from a texture atlas that GDI paints. InitDeviceObjects chooses
 * a font and texture size, paints the glyphs into a DIB and turns their coverage into an A4R4G4B4
 * managed texture. It also records each padded glyph rectangle in texCoords. RestoreDeviceObjects
 * then creates the dynamic vertex buffer and two state blocks, InvalidateDeviceObjects releases
 * those around a device reset, and DeleteDeviceObjects drops the texture and the device. Each draw
 * call captures the caller's state, applies the font's state, writes quads through Batch fifty
 * characters at a time, and restores the captured state.
 */
#include "engine/text/D3DFont.h"

#include "engine/app/DXUtil.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Pre-transformed vertex in screen pixels, used by DrawText and DrawTextScaled.
struct ScreenVertex {
    float x, y, z, rhw;
    DWORD colour;
    float tu, tv;
};
// Model-space vertex with a normal, used by Render3DText.
struct ModelVertex {
    float x, y, z;
    float nx, ny, nz;
    float tu, tv;
};
// The FVF flags list the same members, in the same order, as the structs above.
DWORD const kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
DWORD const kModelFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// The buffer holds 50 characters of two triangles each.
UINT const kCharsPerBatch = 50;
UINT const kMaxVertices = kCharsPerBatch * 6;
// Sized for the larger ModelVertex (32 bytes against 28), so one buffer of 9600 bytes serves both
// vertex types.
UINT const kBufferBytes = kMaxVertices * sizeof(ModelVertex);

// 95 characters; texCoords is indexed by the character minus kFirstChar.
unsigned char const kFirstChar = 32;
unsigned char const kLastChar = 126;

// Nulls the pointer, so calling it again, as the destructor does after an earlier invalidate, does
// nothing.
template <class T>
void release(T *& object) {
    if (object) object->Release();
    object = nullptr;
}

// Only the painted characters have texture rectangles.
bool drawable(unsigned char c) { return c >= kFirstChar && c <= kLastChar; }

ScreenVertex screenVertex(float x, float y, float z, DWORD colour, float tu, float tv) {
    return ScreenVertex{x, y, z, 1.0f, colour, tu, tv};
}

// z is 0 and the normal (0, 0, -1) points toward -z.
ModelVertex modelVertex(float x, float y, float tu, float tv) { return ModelVertex{x, y, 0, 0, 0, -1, tu, tv}; }

// Quads are written into the locked buffer and drawn 50 at a time.
template <class Vertex>
class Batch {
public:
    // Holds the device and buffer without taking references; open must succeed before quad stores
    // anything.
    explicit Batch(IDirect3DDevice9 * device, IDirect3DVertexBuffer9 * buffer) : device_(device), buffer_(buffer) {}
    // Quads still pending are drawn, and the buffer unlocked, when the batch leaves scope.
    ~Batch() { flush(false); }

    HRESULT open() { return lock(); }

    // count_ stays a multiple of 6 and is reset on reaching 300, so before a copy it is at most
    // 294 and the six vertices always fit.
    HRESULT quad(Vertex const (&corners)[6]) {
        if (!vertices_) return E_FAIL;
        std::copy(corners, corners + 6, vertices_ + count_);
        count_ += 6;
        if (count_ >= kMaxVertices) return flush(true);
        return S_OK;
    }

    // A failed draw or relock leaves vertices_ null, so later quad calls return E_FAIL and the
    // callers' loops stop.
    HRESULT flush(bool reopen) {
        if (!vertices_) return S_OK;
        buffer_->Unlock();
        vertices_ = nullptr;
        HRESULT result = S_OK;
        // Three vertices per triangle: a full batch of 300 vertices draws 100 triangles.
        if (count_ > 0) result = device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, count_ / 3);
        count_ = 0;
        if (SUCCEEDED(result) && reopen) result = lock();
        return result;
    }

private:
    HRESULT lock() {
        void * data = nullptr;
        // A discard lock of the whole buffer gives fresh memory, so earlier draws that still read
        // the old contents are not disturbed.
        HRESULT result = buffer_->Lock(0, 0, &data, D3DLOCK_DISCARD);
        if (FAILED(result)) return result;
        vertices_ = static_cast<Vertex *>(data);
        return S_OK;
    }

    IDirect3DDevice9 * device_;
    IDirect3DVertexBuffer9 * buffer_;
    Vertex * vertices_ = nullptr;
    UINT count_ = 0;
};

}  // namespace

CD3DFont::CD3DFont(char const * name, unsigned long height, unsigned long flags)
    : fontName{},
      fontHeight(static_cast<unsigned>(height)),
      fontFlags(static_cast<unsigned>(flags)),
      device(nullptr),
      texture(nullptr),
      vertexBuffer(nullptr),
      texWidth(0),
      texHeight(0),
      textScale(1.0f),
      texCoords{},
      spacing(0),
      savedStateBlock(nullptr),
      drawTextStateBlock(nullptr) {
    if (name) copyString(fontName, name, sizeof(fontName));
}

CD3DFont::~CD3DFont() {
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
}

HRESULT CD3DFont::CreateGDIFont(HDC dc, HFONT * font) {
    int const dpi = static_cast<int>(static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY)) * textScale);
    // The unsigned height is clamped so it cannot turn negative as an int.
    int const points = static_cast<int>(std::min<unsigned>(fontHeight, INT_MAX));
    int const height = -MulDiv(points, dpi, 72);
    *font = CreateFont(height, 0, 0, 0, (fontFlags & Bold) ? FW_BOLD : FW_NORMAL, (fontFlags & Italic) ? TRUE : FALSE,
                       FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                       VARIABLE_PITCH, fontName);
    return *font ? S_OK : E_FAIL;
}

// Lays the glyphs out left to right in rows, with spacing texels of padding on each side. It
// returns D3DERR_MOREDATA when the alphabet does not fit in texWidth x texHeight, and with
// measureOnly it only checks the fit.
HRESULT CD3DFont::PaintAlphabet(HDC dc, BOOL measureOnly) {
    char text[2] = "x";
    SIZE size{};
    if (!GetTextExtentPoint32(dc, text, 1, &size)) return E_FAIL;
    // Padding is 30% of the height of 'x', rounded up; a height of 16 gives 5.
    spacing = static_cast<unsigned>(std::ceil(size.cy * 0.3f));

    LONG x = static_cast<LONG>(spacing);
    LONG y = 0;
    for (unsigned char c = kFirstChar; c <= kLastChar; ++c) {
        text[0] = static_cast<char>(c);
        if (!GetTextExtentPoint32(dc, text, 1, &size)) return E_FAIL;
        // The glyph wraps to a new row when it and its trailing padding would pass the right edge;
        // each row is one pixel taller than the glyph.
        if (static_cast<int64_t>(x) + size.cx + spacing > texWidth) {
            x = static_cast<LONG>(spacing);
            y += size.cy + 1;
        }
        // Checked after any wrap, so the last row must fit entirely.
        if (static_cast<int64_t>(y) + size.cy > texHeight) return D3DERR_MOREDATA;
        if (!measureOnly) {
            if (!ExtTextOut(dc, x, y, ETO_OPAQUE, nullptr, text, 1, nullptr)) return E_FAIL;
            // The rectangle is left, top, right, bottom in 0..1 texture coordinates and includes
            // the padding on both sides, so its width in texels is the glyph width plus 2 *
            // spacing.
            float * rect = texCoords[c - kFirstChar];
            rect[0] = static_cast<float>(x - static_cast<LONG>(spacing)) / texWidth;
            rect[1] = static_cast<float>(y) / texHeight;
            rect[2] = static_cast<float>(x + size.cx + static_cast<LONG>(spacing)) / texWidth;
            rect[3] = static_cast<float>(y + size.cy) / texHeight;
        }
        // Skips this glyph's right padding and the next glyph's left padding.
        x += size.cx + static_cast<LONG>(2 * spacing);
    }
    return S_OK;
}

HRESULT CD3DFont::InitDeviceObjects(IDirect3DDevice9 * d3dDevice) {
    if (!d3dDevice) return E_INVALIDARG;
    // Dropping the earlier texture first lets a second call replace the font.
    DeleteDeviceObjects();
    device = d3dDevice;
    textScale = 1.0f;

    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return E_FAIL;
    SetMapMode(dc, MM_TEXT);

    HRESULT result = E_FAIL;
    HFONT font = nullptr;
    HGDIOBJ previousFont = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    // Every failure breaks out of this block, so the GDI cleanup below always runs.
    do {
        result = CreateGDIFont(dc, &font);
        if (FAILED(result)) break;
        previousFont = SelectObject(dc, font);

        // Double the texture until the alphabet fits; the size stops
        // somewhere sensible for a font no texture could hold.
        texWidth = texHeight = 128;
        // The size doubles from 128 until the alphabet fits or the width reaches 65536; for
        // example, it stops at 256 when 128 is too small.
        while ((result = PaintAlphabet(dc, TRUE)) == D3DERR_MOREDATA && texWidth < (1u << 16)) {
            texWidth *= 2;
            texHeight *= 2;
        }
        if (FAILED(result) && result != D3DERR_MOREDATA) break;
        bool const fits = result != D3DERR_MOREDATA;

        D3DCAPS9 caps{};
        result = device->GetDeviceCaps(&caps);
        if (FAILED(result)) break;
        // Kept at least 1 so the division below cannot be by zero.
        DWORD const largest = std::max<DWORD>(caps.MaxTextureWidth, 1);
        if (texWidth > largest || !fits) {
            // Too big for the device: a smaller font, drawn scaled up.
            textScale = static_cast<float>(largest) / static_cast<float>(texWidth);
            texWidth = texHeight = std::min<unsigned>(texWidth, largest);
            int attempts = 0;
            do {
                HFONT smaller = nullptr;
                result = CreateGDIFont(dc, &smaller);
                if (FAILED(result)) break;
                // The new font is selected before the old one is deleted, because GDI must not
                // delete an object that is still selected.
                SelectObject(dc, smaller);
                DeleteObject(font);
                font = smaller;
                result = PaintAlphabet(dc, TRUE);
                // Each retry shrinks the font by 10%; after 200 misses the fit counts as a
                // failure.
                if (result == D3DERR_MOREDATA) textScale *= 0.9f;
            } while (result == D3DERR_MOREDATA && ++attempts < 200);
            if (result == D3DERR_MOREDATA) result = E_FAIL;
            if (FAILED(result)) break;
        }

        result = device->CreateTexture(texWidth, texHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture, nullptr);
        if (FAILED(result)) break;

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = static_cast<LONG>(texWidth);
        // A negative height makes the DIB top-down, so row y of bits is row y of the texture in
        // the copy loop.
        info.bmiHeader.biHeight = -static_cast<LONG>(texHeight);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        DWORD * bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
        // Set before the check so a failed DIB is reported as a failure.
        result = E_FAIL;
        if (!bitmap || !bits) break;
        previousBitmap = SelectObject(dc, bitmap);

        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, 0x00000000);
        SetTextAlign(dc, TA_TOP);
        result = PaintAlphabet(dc, FALSE);
        if (FAILED(result)) break;

        // White text on black: the blue channel is the glyph's coverage.
        D3DLOCKED_RECT locked{};
        result = texture->LockRect(0, &locked, nullptr, 0);
        if (FAILED(result)) break;
        for (unsigned y = 0; y < texHeight; ++y) {
            // Rows are addressed through Pitch, which may be larger than the row's own bytes.
            auto * row = reinterpret_cast<WORD *>(static_cast<BYTE *>(locked.pBits) + y * locked.Pitch);
            DWORD const * painted = bits + static_cast<size_t>(texWidth) * y;
            for (unsigned x = 0; x < texWidth; ++x) {
                // The top four bits of blue become the alpha. For example, 0xB7 gives 0xBFFF,
                // white at 11/15, and anything below 0x10 becomes a fully transparent 0.
                WORD const alpha = static_cast<WORD>((painted[x] & 0xFF) >> 4);
                row[x] = alpha > 0 ? static_cast<WORD>((alpha << 12) | 0x0FFF) : 0;
            }
        }
        texture->UnlockRect(0);
        result = S_OK;
    } while (false);

    // The original objects are put back into the DC before the font and bitmap are deleted.
    if (previousBitmap) SelectObject(dc, previousBitmap);
    if (previousFont) SelectObject(dc, previousFont);
    if (bitmap) DeleteObject(bitmap);
    if (font) DeleteObject(font);
    DeleteDC(dc);
    // A failed init leaves no texture, though the device pointer stays set.
    if (FAILED(result)) release(texture);
    return result;
}

HRESULT CD3DFont::RestoreDeviceObjects() {
    // InitDeviceObjects must have stored the device first.
    if (!device) return E_FAIL;
    // Releasing first lets this run again after a device reset without leaking.
    InvalidateDeviceObjects();
    // FVF 0 because beginDrawing sets the vertex format for each draw.
    HRESULT result = device->CreateVertexBuffer(kBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                                D3DPOOL_DEFAULT, &vertexBuffer, nullptr);
    if (FAILED(result)) return result;

    // Blending after the pixel shader needs the back buffer's support.
    bool blending = false;
    IDirect3D9 * d3d = nullptr;
    IDirect3DSurface9 * backBuffer = nullptr;
    D3DDEVICE_CREATION_PARAMETERS creation{};
    D3DDISPLAYMODE mode{};
    D3DSURFACE_DESC backBufferDesc{};
    // If any query fails, blending stays off and only the alpha test cuts out the glyphs.
    if (SUCCEEDED(device->GetDirect3D(&d3d)) && SUCCEEDED(device->GetCreationParameters(&creation)) &&
        SUCCEEDED(device->GetDisplayMode(0, &mode)) &&
        SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) &&
        SUCCEEDED(backBuffer->GetDesc(&backBufferDesc)))
        blending = SUCCEEDED(d3d->CheckDeviceFormat(creation.AdapterOrdinal, creation.DeviceType, mode.Format,
                                                    D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_SURFACE,
                                                    backBufferDesc.Format));
    release(backBuffer);
    release(d3d);

    // Both blocks record the same states. savedStateBlock is later captured to hold the caller's
    // values for those states, and drawTextStateBlock keeps the font's values shown here.
    for (IDirect3DStateBlock9 ** block : {&savedStateBlock, &drawTextStateBlock}) {
        result = device->BeginStateBlock();
        if (FAILED(result)) break;
        // The block records the texture held at this point, so InitDeviceObjects has to have built
        // it.
        device->SetTexture(0, texture);
        device->SetRenderState(D3DRS_ZENABLE, (fontFlags & DepthTest) ? TRUE : FALSE);
        if (blending) {
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        } else {
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        }
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        // With 4-bit alpha, any nonzero texel expands to at least 17/255 and passes; only empty
        // texels are discarded.
        device->SetRenderState(D3DRS_ALPHAREF, 0x08);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        device->SetRenderState(D3DRS_CLIPPING, TRUE);
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
        device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                                           D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Point filtering is the default; the Filtered flag switches to linear in beginDrawing.
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        result = device->EndStateBlock(block);
        if (FAILED(result)) break;
    }
    // After a failure all three objects are gone, so beginDrawing refuses to draw.
    if (FAILED(result)) InvalidateDeviceObjects();
    return result;
}

HRESULT CD3DFont::InvalidateDeviceObjects() {
    release(vertexBuffer);
    release(savedStateBlock);
    release(drawTextStateBlock);
    return S_OK;
}

HRESULT CD3DFont::DeleteDeviceObjects() {
    release(texture);
    device = nullptr;
    return S_OK;
}

// The height, in texels, of the space glyph's rectangle.
float CD3DFont::lineHeight() const { return (texCoords[0][3] - texCoords[0][1]) * texHeight; }

// Stops at the first newline and skips undrawable characters. Each glyph adds its padded width
// times perTexel, less its two paddings times perSpacing.
float CD3DFont::firstLineWidth(char const * text, float perTexel, float perSpacing) const {
    float width = 0;
    for (; *text && *text != '\n'; ++text) {
        auto c = static_cast<unsigned char>(*text);
        if (!drawable(c)) continue;
        float const * rect = texCoords[c - kFirstChar];
        width += (rect[2] - rect[0]) * texWidth * perTexel - 2.0f * spacing * perSpacing;
    }
    return width;
}

HRESULT CD3DFont::GetTextExtent(char const * text, SIZE * size) {
    if (!text || !size) return E_FAIL;
    // Dividing by textScale reports the size at the requested font size, not the shrunken atlas
    // size.
    float const rowHeight = lineHeight() / textScale;
    float rowWidth = 0;
    float width = 0;
    float height = rowHeight;
    for (; *text; ++text) {
        auto c = static_cast<unsigned char>(*text);
        if (c == '\n') {
            rowWidth = 0;
            height += rowHeight;
            continue;
        }
        if (!drawable(c)) continue;
        float const * rect = texCoords[c - kFirstChar];
        // For example, a 10-texel rectangle with spacing 2 at textScale 0.5 adds (10 - 4) / 0.5 =
        // 12 pixels.
        rowWidth += ((rect[2] - rect[0]) * texWidth - 2.0f * spacing) / textScale;
        width = std::max(width, rowWidth);
    }
    // The result is the widest row by the number of rows, truncated; empty text gives a width of 0
    // and one row of height.
    size->cx = static_cast<LONG>(width);
    size->cy = static_cast<LONG>(height);
    return S_OK;
}

HRESULT CD3DFont::beginDrawing(DWORD fvf, UINT stride, unsigned long flags) {
    if (!device || !texture || !vertexBuffer || !savedStateBlock || !drawTextStateBlock) return E_FAIL;
    // Capture comes before Apply, so the caller's values are saved before the font's values
    // replace them.
    savedStateBlock->Capture();
    drawTextStateBlock->Apply();
    device->SetFVF(fvf);
    // With no pixel shader, the texture stages recorded in the state block apply.
    device->SetPixelShader(nullptr);
    device->SetStreamSource(0, vertexBuffer, 0, stride);
    // Set after Apply so linear filtering overrides the block's point filtering; the saved block
    // restores the caller's filters afterwards.
    if (flags & Filtered) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    return S_OK;
}

HRESULT CD3DFont::DrawText(float x, float y, unsigned long color, char const * text, unsigned long flags) {
    if (!text) return E_INVALIDARG;
    HRESULT result = beginDrawing(kScreenFvf, sizeof(ScreenVertex), flags);
    if (FAILED(result)) return result;

    if (flags & (CentredX | CentredY)) {
        D3DVIEWPORT9 viewport{};
        device->GetViewport(&viewport);
        // Only the first line is measured, so each later line starts at the same x.
        if (flags & CentredX) x = (viewport.Width - firstLineWidth(text, 1.0f / textScale, 1.0f / textScale)) / 2.0f;
        if (flags & CentredY) {
            SIZE size{};
            GetTextExtent(text, &size);
            // Vertical centring uses the full multi-line extent.
            y = (viewport.Height - size.cy) / 2.0f;
        }
    }

    DWORD const colour = static_cast<DWORD>(color);
    float const startX = x;
    {
        Batch<ScreenVertex> batch(device, vertexBuffer);
        result = batch.open();
        for (char const * p = text; SUCCEEDED(result) && *p; ++p) {
            auto c = static_cast<unsigned char>(*p);
            if (c == '\n') {
                x = startX;
                y += lineHeight() / textScale;
                continue;
            }
            if (!drawable(c)) continue;
            float const * rect = texCoords[c - kFirstChar];
            float const w = (rect[2] - rect[0]) * texWidth / textScale;
            float const h = (rect[3] - rect[1]) * texHeight / textScale;
            // Spaces emit no quad but still move the pen.
            if (c != ' ') {
                // The half-pixel shift lines texel centres up with pixel centres under Direct3D 9.
                float const left = x - 0.5f, top = y - 0.5f, right = x + w - 0.5f, bottom = y + h - 0.5f;
                ScreenVertex const quad[6] = {
                    screenVertex(left, bottom, 0.9f, colour, rect[0], rect[3]),
                    screenVertex(left, top, 0.9f, colour, rect[0], rect[1]),
                    screenVertex(right, bottom, 0.9f, colour, rect[2], rect[3]),
                    screenVertex(right, top, 0.9f, colour, rect[2], rect[1]),
                    screenVertex(right, bottom, 0.9f, colour, rect[2], rect[3]),
                    screenVertex(left, top, 0.9f, colour, rect[0], rect[1]),
                };
                result = batch.quad(quad);
            }
            // The spacing was painted at the texture's scale, like the glyph.
            x += w - 2.0f * spacing / textScale;
        }
        HRESULT const flushed = batch.flush(false);
        // A flush error is reported only when the loop itself succeeded.
        if (SUCCEEDED(result)) result = flushed;
    }
    // The caller's state is restored even when drawing failed.
    savedStateBlock->Apply();
    return result;
}

HRESULT CD3DFont::DrawTextScaled(float x, float y, float z, float xScale, float yScale, unsigned long color,
                                 char const * text, unsigned long flags) {
    if (!text) return E_INVALIDARG;
    HRESULT result = beginDrawing(kScreenFvf, sizeof(ScreenVertex), flags);
    if (FAILED(result)) return result;

    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    float const line = lineHeight();
    // Texture pixels to screen pixels, so that a line is yScale of the viewport.
    float const toScreenX = line > 0 ? xScale * viewport.Height / line : 0;
    // For example, yScale 0.05, a viewport 600 high and a 16-texel line give 1.875 screen pixels
    // per texel, so 30 pixels per line.
    float const toScreenY = line > 0 ? yScale * viewport.Height / line : 0;

    // x and y run from -1 to 1 across the viewport, with no flip: on 800x600, (0, 0) maps to (400,
    // 300) and y = -1 maps to the top.
    float sx = (x + 1.0f) * viewport.Width / 2.0f;
    float sy = (y + 1.0f) * viewport.Height / 2.0f;
    if (flags & CentredX) sx -= firstLineWidth(text, toScreenX, toScreenX) / 2.0f;

    DWORD const colour = static_cast<DWORD>(color);
    float const startX = sx;
    {
        Batch<ScreenVertex> batch(device, vertexBuffer);
        result = batch.open();
        for (char const * p = text; SUCCEEDED(result) && *p; ++p) {
            auto c = static_cast<unsigned char>(*p);
            if (c == '\n') {
                sx = startX;
                // Each line moves down by line * toScreenY, that is yScale of the viewport height.
                sy += line * toScreenY;
                continue;
            }
            if (!drawable(c)) continue;
            float const * rect = texCoords[c - kFirstChar];
            float const w = (rect[2] - rect[0]) * texWidth * toScreenX;
            float const h = (rect[3] - rect[1]) * texHeight * toScreenY;
            if (c != ' ') {
                float const left = sx - 0.5f, top = sy - 0.5f, right = sx + w - 0.5f, bottom = sy + h - 0.5f;
                ScreenVertex const quad[6] = {
                    screenVertex(left, bottom, z, colour, rect[0], rect[3]),
                    screenVertex(left, top, z, colour, rect[0], rect[1]),
                    screenVertex(right, bottom, z, colour, rect[2], rect[3]),
                    screenVertex(right, top, z, colour, rect[2], rect[1]),
                    screenVertex(right, bottom, z, colour, rect[2], rect[3]),
                    screenVertex(left, top, z, colour, rect[0], rect[1]),
                };
                result = batch.quad(quad);
            }
            sx += w - 2.0f * spacing * toScreenX;
        }
        HRESULT const flushed = batch.flush(false);
        if (SUCCEEDED(result)) result = flushed;
    }
    savedStateBlock->Apply();
    return result;
}

HRESULT CD3DFont::Render3DText(char const * text, unsigned long flags) {
    if (!text) return E_INVALIDARG;
    HRESULT result = beginDrawing(kModelFvf, sizeof(ModelVertex), flags);
    if (FAILED(result)) return result;
    // Without culling, the back of the model-space text also shows.
    if (flags & TwoSided) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // A tenth of a unit per pixel of the unscaled font.
    float const unit = 1.0f / (textScale * 10.0f);
    float x = 0, y = 0;
    if (flags & (CentredX | CentredY)) {
        SIZE size{};
        GetTextExtent(text, &size);
        // GetTextExtent already undoes textScale, so 0.1 units per pixel matches the unit used for
        // the glyphs.
        if (flags & CentredX) x = -(size.cx * 0.1f) / 2.0f;
        if (flags & CentredY) y = -(size.cy * 0.1f) / 2.0f;
    }

    float const startX = x;
    {
        Batch<ModelVertex> batch(device, vertexBuffer);
        result = batch.open();
        for (char const * p = text; SUCCEEDED(result) && *p; ++p) {
            auto c = static_cast<unsigned char>(*p);
            if (c == '\n') {
                x = startX;
                // Model space has y up, so each new line moves down by one line height in units.
                y -= lineHeight() * unit;
                continue;
            }
            if (!drawable(c)) continue;
            float const * rect = texCoords[c - kFirstChar];
            float const w = (rect[2] - rect[0]) * texWidth * unit;
            float const h = (rect[3] - rect[1]) * texHeight * unit;
            if (c != ' ') {
                // The glyph's top edge is at y and its bottom edge at y - h.
                ModelVertex const quad[6] = {
                    modelVertex(x, y - h, rect[0], rect[3]),     modelVertex(x, y, rect[0], rect[1]),
                    modelVertex(x + w, y - h, rect[2], rect[3]), modelVertex(x + w, y, rect[2], rect[1]),
                    modelVertex(x + w, y - h, rect[2], rect[3]), modelVertex(x, y, rect[0], rect[1]),
                };
                result = batch.quad(quad);
            }
            x += w - 2.0f * spacing * unit;
        }
        HRESULT const flushed = batch.flush(false);
        if (SUCCEEDED(result)) result = flushed;
    }
    savedStateBlock->Apply();
    return result;
}
