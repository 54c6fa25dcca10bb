/*
 * Queues the interface's drawing as commands in a list of batch states, and turns them into vertex
 * buffers and draw calls at flush. Each draw call records a primitive (type, vertex count,
 * command, texture key, blend flag) in the newest state; setViewport, setClipRect and
 * setDirectDrawing push a new state that inherits the previous one's viewport and clip. flush
 * walks the states in order and groups neighbouring primitives into buckets of one type and
 * texture key. It fills the type's dynamic buffer by running each bucket's commands, which write
 * through putVertex or putTexturedRect, and draws once for each pass of the type's effect. init
 * and finit create and release the device objects around device loss; TrueType text is drawn by
 * its font directly.
 */
#include "engine/gui/RenderContext.h"

#include "engine/BaseError.h"
#include "engine/console/Console.h"
#include "engine/device/EffectRenderPass.h"
#include "engine/gui/Font.h"
#include "engine/gui/TTFont.h"
#include "engine/lua/LuaHeaders.h"
#include "engine/lua/LuaRecord.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/PlainTextAtlasReader.h"
#include "engine/resource/ResourceId.h"
#include "engine/resource/TextureAtlas.h"
#include "engine/resource/TextureBundle.h"
#include "engine/stats/Statistics.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace global {
namespace debug {
// When set, drawFontTTString also queues translucent rectangles: the text's box, and its measured
// extent unless the text is vertically centred.
bool showGuiRects = false;
}  // namespace debug
}  // namespace global

namespace gui {

namespace {

// Turns a failed HRESULT into the DirectX error exception; success codes pass.
void check(HRESULT hr, char const * message) {
    if (FAILED(hr)) THROW_DX_ERROR(hr, message);
}

// The projection and the font scale divide by the viewport's size.
bool hasArea(Rect const & r) { return r.w > 0 && r.h > 0; }

std::string emptyViewport(Rect const & r) {
    return "an empty viewport (" + std::to_string(r.w) + " x " + std::to_string(r.h) +
           "); the interface needs a width and a height";
}

// Used by the constructor and setViewport; createFromLua reports the same text as a failure of the
// Lua record instead.
void requireArea(Rect const & r) {
    if (!hasArea(r)) throw std::invalid_argument("gui::RenderContext: " + emptyViewport(r));
}

// Smallest rectangle holding the points, its size taken as coordinate differences: (2,3) and
// (10,7) give (2,3,8,4). Every caller passes at least two points.
Rect boundsOf(Point const * points, int count) {
    int left = std::numeric_limits<int>::max(), top = left;
    int right = std::numeric_limits<int>::min(), bottom = right;
    for (int i = 0; i < count; ++i) {
        left = std::min(left, points[i].x);
        top = std::min(top, points[i].y);
        right = std::max(right, points[i].x);
        bottom = std::max(bottom, points[i].y);
    }
    return Rect(left, top, right - left, bottom - top);
}

}  // namespace

// ---------------------------------------------------------------- commands

// One vertex per point, in one colour: lines and triangles.
class RenderContext::LineCommand : public DrawPrimitiveCommand {
public:
    // Copies the points, so the caller's array may go right after the call; it serves both line
    // lists and solid triangles.
    LineCommand(Point const * points_, int count, D3DCOLOR colour_) : points(points_, points_ + count), colour(colour_) {}
    void execute(RenderContext & rc) override {
        // Writes through colorOut, so it must only run while renderBucket holds a non-textured
        // buffer locked.
        for (Point const & p : points) rc.putVertex(static_cast<float>(p.x), static_cast<float>(p.y), colour);
    }

private:
    std::vector<Point> points;
    D3DCOLOR colour;
};

class RenderContext::DiffusePolyCommand : public DrawPrimitiveCommand {
public:
    // Each corner keeps its own colour, converted to ARGB once when queued.
    DiffusePolyCommand(ColorPoint const * points, int count) {
        vertices.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) vertices.push_back({points[i], points[i].toArgb()});
    }
    void execute(RenderContext & rc) override {
        for (Vertex const & v : vertices) rc.putVertex(static_cast<float>(v.p.x), static_cast<float>(v.p.y), v.colour);
    }

private:
    struct Vertex {
        Point p;
        D3DCOLOR colour;
    };
    std::vector<Vertex> vertices;
};

class RenderContext::ColorRectCommand : public DrawPrimitiveCommand {
public:
    ColorRectCommand(Rect const & r_, D3DCOLOR fill_, D3DCOLOR border_, Point const & size_)
        : r(r_), fill(fill_), border(border_), size(size_) {}
    // drawColorRect's vertex count relies on this layout: two strips for each non-zero border size
    // plus the fill, six vertices each, even when clamping leaves a strip empty.
    void execute(RenderContext & rc) override {
        // Borders are clamped to half the rectangle: r (0,0,10,6) with size (2,4) gives bx 2 and
        // by 3, strips of width 2 at the sides, strips of 6 x 3 at top and bottom, and an empty
        // fill.
        int const bx = std::max(0, std::min(size.x, r.w / 2));
        int const by = std::max(0, std::min(size.y, r.h / 2));
        if (size.x != 0) {
            rc.putRect(Rect(r.x, r.y, bx, r.h), border);
            rc.putRect(Rect(r.x + r.w - bx, r.y, bx, r.h), border);
        }
        if (size.y != 0) {
            rc.putRect(Rect(r.x + bx, r.y, r.w - 2 * bx, by), border);
            rc.putRect(Rect(r.x + bx, r.y + r.h - by, r.w - 2 * bx, by), border);
        }
        rc.putRect(Rect(r.x + bx, r.y + by, r.w - 2 * bx, r.h - 2 * by), fill);
    }

private:
    Rect r;
    D3DCOLOR fill;
    D3DCOLOR border;
    Point size;
};

class RenderContext::ImageRectCommand : public DrawPrimitiveCommand {
public:
    ImageRectCommand(Rect const & r_, RectF const & uv_, D3DCOLOR colour_) : r(r_), uv(uv_), colour(colour_) {}
    // Writes through textureOut, so it runs only while a textured buffer is locked.
    void execute(RenderContext & rc) override {
        rc.putTexturedRect(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                           static_cast<float>(r.h), uv, colour);
    }

private:
    Rect r;
    RectF uv;
    D3DCOLOR colour;
};

// A run of glyphs of one texture. Only the glyphs of its characters are
// kept, so the font itself may go before the flush.
class RenderContext::Font1Command : public DrawPrimitiveCommand {
public:
    // One glyph: its advance in pixels and its texture coordinates.
    struct Piece {
        int width;
        RectF uv;
    };
    Font1Command(Point const & position_, int height_, D3DCOLOR colour_, int spacing_)
        : position(position_), height(height_), colour(colour_), spacing(spacing_) {}
    // The pen advances by width plus spacing: glyphs 8 and 6 wide with spacing 1, starting at x
    // 10, are drawn at 10 and 19.
    void execute(RenderContext & rc) override {
        int pen = position.x;
        for (Piece const & piece : pieces) {
            rc.putTexturedRect(static_cast<float>(pen), static_cast<float>(position.y), static_cast<float>(piece.width),
                               static_cast<float>(height), piece.uv, colour);
            pen += piece.width + spacing;
        }
    }

    std::vector<Piece> pieces;

private:
    Point position;
    int height;
    D3DCOLOR colour;
    int spacing;
};

class RenderContext::TTTextCommand : public DrawPrimitiveCommand {
public:
    TTTextCommand(Rect const & r_, wchar_t const * text_, unsigned length, Color const & colour_, TTFont & font_,
                  int format_)
        : r(r_), text(text_, length), colour(colour_), font(&font_), keep(font_.weak_from_this().lock()),
          format(format_) {}
    // Draws straight through the font rather than a vertex buffer; each text is a bucket of its
    // own, so it keeps its place in the drawing order.
    void execute(RenderContext &) override {
        font->draw(text.data(), static_cast<int>(text.size()), r, colour, format);
    }

private:
    Rect r;
    std::wstring text;
    Color colour;
    TTFont * font;
    // A font owned through a shared pointer (the data context's fonts) stays
    // alive until its text is drawn, even if a new theme replaces it.
    std::shared_ptr<TTFont> keep;
    int format;
};

// ---------------------------------------------------------------- set-up

RenderContext::InitParams::InitParams()
    : viewport(0, 0, 1024, 768), colorRectVerts(100), imageRectVerts(100), font1Verts(100), lineVerts(100) {}

// At least one batch state always remains (begin and flush pop the others), so viewport and queue
// can always use batches.back().
RenderContext::RenderContext(IDirect3DDevice9 & device_, InitParams const & params_)
    : initialised(false),
      params(params_),
      device(&device_),
      sx(1.0f),
      sy(1.0f),
      ix(1.0f),
      iy(1.0f),
      colorOut(nullptr),
      textureOut(nullptr),
      frameEffects() {
    // Checked first, because the projection divides by the viewport's width and height.
    requireArea(params.viewport);
    BatchState & state = pushState();
    state.viewport = params.viewport;
    state.worldViewProj = projection(static_cast<float>(params.viewport.w), static_cast<float>(params.viewport.h));
    // Needs a state in place: it reads the logical size from viewport().
    readPhysicalViewport();
}

RenderContext::~RenderContext() { finit(); }

// Reads the script table's `render' field as RenderContexParams. An empty viewport is reported as
// a failure of that field before the constructor's own check could throw.
std::unique_ptr<RenderContext> RenderContext::createFromLua(luabind::object & table, IDirect3DDevice9 & device) {
    lua_record::requireTable(table, "the script's result");
    InitParams const params =
        lua_record::as<InitParams>(lua_record::field(table, "render"), "field `render'", "a RenderContexParams");
    if (!hasArea(params.viewport)) lua_record::fail("field `render' has " + emptyViewport(params.viewport));
    return std::make_unique<RenderContext>(device, params);
}

// sx and sy map logical to device pixels, and ix and iy map back: a logical 1024 x 768 on a device
// viewport of 2048 x 1536 gives 2 and 0.5. The logical size is that of the current state.
void RenderContext::readPhysicalViewport() {
    D3DVIEWPORT9 vp{};
    device->GetViewport(&vp);
    physical = Rect(static_cast<int>(vp.X), static_cast<int>(vp.Y), static_cast<int>(vp.Width),
                    static_cast<int>(vp.Height));
    Rect const & logical = viewport();
    float const w = static_cast<float>(logical.w), h = static_cast<float>(logical.h);
    float const pw = static_cast<float>(physical.w), ph = static_cast<float>(physical.h);
    sx = pw / w;
    sy = ph / h;
    ix = w / pw;
    iy = h / ph;
}

// Does nothing if already initialised. It re-reads the device viewport so the scales match the
// reset device, then creates the four dynamic, write-only buffers in the default pool, sized from
// params with negative sizes taken as 0.
void RenderContext::init() {
    if (initialised) return;
    readPhysicalViewport();
    DWORD const usage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
    colorBuffer.create(*device, static_cast<unsigned>(std::max(params.colorRectVerts, 0)), SVertexXyzDiffuse::FVF,
                       usage, D3DPOOL_DEFAULT);
    imageBuffer.create(*device, static_cast<unsigned>(std::max(params.imageRectVerts, 0)),
                       SVertexXyzDiffuseTex1::FVF, usage, D3DPOOL_DEFAULT);
    glyphBuffer.create(*device, static_cast<unsigned>(std::max(params.font1Verts, 0)), SVertexXyzDiffuseTex1::FVF,
                       usage, D3DPOOL_DEFAULT);
    lineBuffer.create(*device, static_cast<unsigned>(std::max(params.lineVerts, 0)), SVertexXyzDiffuse::FVF, usage,
                      D3DPOOL_DEFAULT);
    // With no atlas description there is no atlas, and atlasImage returns no image.
    if (!params.atlasDesc.empty()) {
        auto fresh = std::make_unique<CTextureAtlas>();
        CPlainTextAtlasVfsReader("", params.atlasDesc).read(*fresh);
        setAtlas(std::move(fresh));
    }
    // Fetches the pointers again for every registered name, so texture numbers handed out before
    // the loss stay valid.
    acquireTextures();
    initialised = true;
}

// Also run by the destructor. Texture names stay registered and only their pointers are dropped,
// so a later init restores them.
void RenderContext::finit() {
    if (!initialised) return;
    initialised = false;
    atlas.reset();
    colorBuffer.release();
    imageBuffer.release();
    glyphBuffer.release();
    lineBuffer.release();
    releaseTextures();
}

void RenderContext::releaseTextures() {
    for (TextureEntry & entry : textures) entry.texture = nullptr;
}

void RenderContext::acquireTextures() {
    for (TextureEntry & entry : textures)
        entry.texture = CTextureBundle::instance().getResourceById(CResourceId(entry.name));
}

void RenderContext::setAtlas(std::unique_ptr<CTextureAtlas> fresh) { atlas = std::move(fresh); }

// ---------------------------------------------------------------- batch states

D3DXMATRIX RenderContext::projection(float w, float h) {
    // Pixel centres onto texel centres, then the viewport onto clip space
    // with y pointing down.
    D3DXMATRIX half, centre, scale;
    // With w 1024 and h 768, point (512.5, 384.5) goes to clip (0, 0), point (0.5, 0.5) to (-1,
    // 1), and z 0 to 0.5.
    D3DXMatrixTranslation(&half, -0.5f, -0.5f, 0.0f);
    D3DXMatrixTranslation(&centre, -w / 2.0f, -h / 2.0f, 0.5f);
    D3DXMatrixScaling(&scale, 2.0f / w, -2.0f / h, 1.0f);
    D3DXMATRIX result = half * centre * scale;
    return result;
}

// The new state inherits the viewport and clip but starts with no primitives and a projection
// rebuilt from the viewport, so a direct-drawing projection is never inherited.
RenderContext::BatchState & RenderContext::pushState() {
    BatchState fresh;
    if (batches.empty()) {
        fresh.viewport = params.viewport;
        fresh.clipEnabled = false;
    } else {
        BatchState const & last = batches.back();
        fresh.viewport = last.viewport;
        fresh.clipRect = last.clipRect;
        fresh.clipEnabled = last.clipEnabled;
    }
    fresh.worldViewProj = projection(static_cast<float>(fresh.viewport.w), static_cast<float>(fresh.viewport.h));
    batches.push_back(std::move(fresh));
    return batches.back();
}

Rect const & RenderContext::viewport() const { return batches.back().viewport; }

// Always pushes a state, even for the same rectangle; primitives queued afterwards use the new
// projection.
void RenderContext::setViewport(Rect const & r) {
    requireArea(r);
    BatchState & state = pushState();
    state.viewport = r;
    state.worldViewProj = projection(static_cast<float>(r.w), static_cast<float>(r.h));
}

// The clip rectangle is in logical coordinates relative to the constructor's viewport; flushState
// scales it to the device. Disabling also pushes a state.
void RenderContext::setClipRect(bool enable, Rect const & clip) {
    BatchState & state = pushState();
    state.clipEnabled = enable;
    state.clipRect = clip;
}

// Direct drawing projects over the device viewport, so positions are device pixels. Passing false
// pushes a state with the inherited viewport's projection, which ends an earlier direct state.
void RenderContext::setDirectDrawing(bool direct) {
    BatchState & state = pushState();
    if (direct) state.worldViewProj = projection(static_cast<float>(physical.w), static_cast<float>(physical.h));
}

// Drops the older states from the front and keeps the newest one, with its viewport, clip and any
// primitives already queued.
void RenderContext::begin() {
    while (batches.size() > 1) batches.pop_front();
}

// ---------------------------------------------------------------- textures

int RenderContext::registerTexture(CResourceId const & name) {
    // Linear search by name: a texture registered twice gets the same number, and numbers are
    // never removed.
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i].name == name.getId()) return static_cast<int>(i);
    // The pointer is stored as fetched; texture() fetches it again on each use and fails on null.
    IDirect3DTexture9 * texture = CTextureBundle::instance().getResourceById(name);
    textures.push_back(TextureEntry{name.getId(), texture});
    return static_cast<int>(textures.size() - 1);
}

// Throws out_of_range for a bad number, and a DirectX error if the bundle gives no texture.
IDirect3DTexture9 & RenderContext::texture(int index) {
    if (index < 0 || static_cast<size_t>(index) >= textures.size())
        throw std::out_of_range("gui::RenderContext: no texture number " + std::to_string(index));
    TextureEntry & entry = textures[static_cast<size_t>(index)];
    entry.texture = CTextureBundle::instance().getResourceById(CResourceId(entry.name));
    if (!entry.texture) THROW_DX_ERROR(E_FAIL, "DirectX call failed");
    return *entry.texture;
}

Point RenderContext::textureSize(int index) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = texture(index).GetLevelDesc(0, &desc);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Image: Cannot get texture level 0 description");
    return Point(static_cast<int>(desc.Width), static_cast<int>(desc.Height));
}

// Pixel rectangle to 0..1 coordinates: (32, 16, 64, 32) in a 256 x 128 texture gives (0.125,
// 0.125, 0.25, 0.25).
RectF RenderContext::imageRectToUv(Rect const & r, int index) {
    Point const size = textureSize(index);
    float const iw = 1.0f / static_cast<float>(size.x), ih = 1.0f / static_cast<float>(size.y);
    return RectF(static_cast<float>(r.x) * iw, static_cast<float>(r.y) * ih, static_cast<float>(r.w) * iw,
                 static_cast<float>(r.h) * ih);
}

Image RenderContext::image(Rect const & r, int index) { return Image(imageRectToUv(r, index), index); }

// No atlas or an unknown name gives no image. The element's offsets and size are used as texture
// coordinates as they stand, and its atlas texture is registered by name.
Image RenderContext::atlasImage(CResourceId const & name) {
    if (!atlas) return Image();
    CTextureAtlas::SElementDesc const * element = atlas->getElementDesc(name.getId());
    if (!element) return Image();
    return Image(RectF(element->uOffset, element->vOffset, element->width, element->height),
                 registerTexture(CResourceId(element->atlas)));
}

// ---------------------------------------------------------------- queueing

void RenderContext::queue(int type, int vertexCount, Rect const & bounds,
                          std::shared_ptr<DrawPrimitiveCommand> command, int textureKey, bool alphaBlend) {
    // Primitives keep their queue order within a state. flush merges only neighbours, so
    // interleaving types or textures splits buckets.
    batches.back().primitives.push_back(
        Primitive{type, vertexCount, bounds, std::move(command), textureKey, 0, alphaBlend ? 1 : 0});
}

void RenderContext::drawLine(Point const * points, int count, Color const & colour, bool alphaBlend) {
    // One segment is a line too.
    if (!points || count < 1) return;
    // count is the number of segments, and two points are read for each: count 3 reads 6 points.
    int const n = 2 * count;
    queue(line_list, n, boundsOf(points, n), std::make_shared<LineCommand>(points, n, colour.toArgb()), 0,
          alphaBlend);
}

void RenderContext::drawColorPoly(Point const * points, int count, Color const & colour, bool alphaBlend) {
    if (!points || count <= 0) return;
    // count is the number of triangles, three points each. LineCommand's writes go to the colour
    // buffer because the type is color_triangles.
    int const n = 3 * count;
    queue(color_triangles, n, boundsOf(points, n), std::make_shared<LineCommand>(points, n, colour.toArgb()), 0,
          alphaBlend);
}

void RenderContext::drawDiffuseColorPoly(ColorPoint const * points, int count, bool alphaBlend) {
    if (!points || count <= 0) return;
    int const n = 3 * count;
    // The coloured points are converted to plain points only to compute the bounds.
    std::vector<Point> corners(points, points + n);
    queue(color_triangles, n, boundsOf(corners.data(), n), std::make_shared<DiffusePolyCommand>(points, n), 0,
          alphaBlend);
}

void RenderContext::drawColorRect(Rect const & r, Color const & fill, Color const & border, Point const & borderSize,
                                  bool alphaBlend) {
    // Six vertices for the fill plus twelve for each non-zero border axis: border (1,1) gives 30,
    // (0,2) gives 18, none gives 6.
    int const n = 6 + (borderSize.x != 0 ? 12 : 0) + (borderSize.y != 0 ? 12 : 0);
    queue(color_triangles, n, r, std::make_shared<ColorRectCommand>(r, fill.toArgb(), border.toArgb(), borderSize),
          0, alphaBlend);
}

void RenderContext::drawImageRect(Rect const & r, RectF const & uv, Color const & colour, Image const & image,
                                  bool alphaBlend) {
    // Nothing is queued without a texture; the explicit uv is used, and the image supplies only
    // its texture number.
    if (image.texture == -1) return;
    queue(image_rect, 6, r, std::make_shared<ImageRectCommand>(r, uv, colour.toArgb()), image.texture, alphaBlend);
}

void RenderContext::drawImageRect(Rect const & r, Color const & colour, Image const & image, bool alphaBlend) {
    drawImageRect(r, image.uv, colour, image, alphaBlend);
}

void RenderContext::drawFont1String(Point const & position, wchar_t const * text, unsigned count,
                                    Color const & colour, Font const & font, SpacingParams const & spacing) {
    if (!text || count == 0) return;
    D3DCOLOR const argb = colour.toArgb();
    int pen = position.x;
    unsigned i = 0;
    // Splits the text into runs of consecutive glyphs on one texture, one primitive each, always
    // alpha-blended. Glyphs "ab" on texture 0 and "c" on texture 1 make two primitives, the second
    // starting where the first run's widths and spacing end.
    while (i < count) {
        int const texture = font.glyph(static_cast<unsigned>(text[i])).texture;
        auto command = std::make_shared<Font1Command>(Point(pen, position.y), font.getHeight(), argb,
                                                      spacing.charSpacing);
        int width = 0;
        for (; i < count; ++i) {
            Glyph const & g = font.glyph(static_cast<unsigned>(text[i]));
            if (g.texture != texture) break;
            command->pieces.push_back(Font1Command::Piece{g.width, g.uv});
            width += g.width + spacing.charSpacing;
        }
        // Six vertices per glyph. A run needing more than the glyph buffer holds is dropped at
        // flush with a warning.
        int const vertices = 6 * static_cast<int>(command->pieces.size());
        queue(font1_glyphs, vertices, Rect(pen, position.y, width, font.getHeight()), std::move(command), texture,
              true);
        pen += width;
    }
}

// The rectangle is in device pixels; the debug rectangles are mapped back to logical coordinates
// with ix and iy.
void RenderContext::drawFontTTString(Rect const & physicalRect, wchar_t const * text, unsigned length,
                                     Color const & colour, TTFont & font, int format) {
    if (global::debug::showGuiRects) {
        auto logical = [this](Rect const & r) {
            return Rect(static_cast<int>(static_cast<float>(r.x) * ix), static_cast<int>(static_cast<float>(r.y) * iy),
                        static_cast<int>(static_cast<float>(r.w) * ix), static_cast<int>(static_cast<float>(r.h) * iy));
        };
        if (!(format & DT_VCENTER)) {
            Rect measured(physicalRect.x, physicalRect.y, physicalRect.w, physicalRect.h + 1000);
            font.calcRect(text, static_cast<int>(length), measured, format);
            drawColorRect(logical(measured), Color(0, 1, 0, 0.2f), Color(), Point(), true);
        }
        drawColorRect(logical(physicalRect), Color(0.8f, 0.8f, 0.8f, 0.15f), Color(), Point(), true);
    }
    // A null text is queued as an empty one. TrueType text uses no vertices and texture key 0.
    queue(tt_text, 0, physicalRect,
          std::make_shared<TTTextCommand>(physicalRect, text ? text : L"", text ? length : 0, colour, font, format),
          0, true);
}

// ---------------------------------------------------------------- vertices

void RenderContext::putVertex(float x, float y, D3DCOLOR colour) {
    // No bounds check: renderBucket locks exactly the sum of the primitives' vertex counts, so
    // each command must write exactly its own count.
    SVertexXyzDiffuse & v = *colorOut++;
    v.x = x;
    v.y = y;
    v.z = 0.0f;
    v.diffuse = colour;
}

// Two triangles: (x,y), (x2,y), (x,y2), then (x2,y), (x2,y2), (x,y2).
void RenderContext::putRect(Rect const & r, D3DCOLOR colour) {
    float const x = static_cast<float>(r.x), y = static_cast<float>(r.y);
    float const x2 = static_cast<float>(r.x + r.w), y2 = static_cast<float>(r.y + r.h);
    putVertex(x, y, colour);
    putVertex(x2, y, colour);
    putVertex(x, y2, colour);
    putVertex(x2, y, colour);
    putVertex(x2, y2, colour);
    putVertex(x, y2, colour);
}

// Same corner order as putRect, each corner with its texture coordinate.
void RenderContext::putTexturedRect(float x, float y, float w, float h, RectF const & uv, D3DCOLOR colour) {
    float const corners[6][4] = {
        {x, y, uv.x, uv.y},                  {x + w, y, uv.x + uv.w, uv.y},
        {x, y + h, uv.x, uv.y + uv.h},       {x + w, y, uv.x + uv.w, uv.y},
        {x + w, y + h, uv.x + uv.w, uv.y + uv.h}, {x, y + h, uv.x, uv.y + uv.h},
    };
    for (auto const & c : corners) {
        SVertexXyzDiffuseTex1 & v = *textureOut++;
        v.x = c[0];
        v.y = c[1];
        v.z = 0.0f;
        v.diffuse = colour;
        v.u = c[2];
        v.v = c[3];
    }
}

// ---------------------------------------------------------------- flush

int RenderContext::capacityOf(int type) const {
    // Negative sizes count as 0, matching the sizes init creates; TrueType text has no buffer.
    switch (type) {
    case image_rect: return std::max(params.imageRectVerts, 0);
    case color_triangles: return std::max(params.colorRectVerts, 0);
    case font1_glyphs: return std::max(params.font1Verts, 0);
    case line_list: return std::max(params.lineVerts, 0);
    default: return 0;
    }
}

// Line lists and any unknown type use the line effect; a missing effect throws.
ID3DXEffect * RenderContext::effectOf(int type) {
    // Looked up once per flush: the cache keeps its effects for the frame.
    ID3DXEffect *& effect = frameEffects[type];
    if (effect) return effect;
    std::string const * name = &params.lineEffect;
    if (type == image_rect) name = &params.imageRectEffect;
    else if (type == color_triangles) name = &params.colorRectEffect;
    else if (type == font1_glyphs) name = &params.font1Effect;
    effect = CEffectBundle::instance().getResourceById(CResourceId(*name));
    if (!effect) THROW_DX_ERROR(E_FAIL, "DirectX call failed");
    return effect;
}

void RenderContext::flush() {
    // The effect cache is emptied so each frame fetches its effects again.
    for (ID3DXEffect *& effect : frameEffects) effect = nullptr;
    // Runs even when a flush throws. It leaves a single empty state with the constructor's
    // viewport, no clip and its projection; the primitive storage is kept.
    struct Reset {
        RenderContext & rc;
        ~Reset() {
            while (rc.batches.size() > 1) rc.batches.pop_back();
            BatchState & state = rc.batches.front();
            state.primitives.clear();  // keeps its storage for the next frame
            state.viewport = rc.params.viewport;
            state.clipRect = Rect();
            state.clipEnabled = false;
            state.worldViewProj =
                projection(static_cast<float>(rc.params.viewport.w), static_cast<float>(rc.params.viewport.h));
        }
    } reset{*this};
    // States are flushed in the order they were pushed.
    for (BatchState & state : batches) flushState(state);
}

void RenderContext::flushState(BatchState & state) {
    // Without device objects there is nothing to draw with.
    if (!initialised) return;

    if (state.clipEnabled) {
        D3DVIEWPORT9 vp{};
        device->GetViewport(&vp);
        Rect const & p = params.viewport;
        // The clip is shifted by the logical viewport and scaled to the device viewport: a logical
        // (0,0,1024,768) on a 2048 x 1536 device with clip (10,20,100,50) gives scissor
        // (20,40,220,140).
        double const fx = static_cast<double>(vp.Width) / p.w, fy = static_cast<double>(vp.Height) / p.h;
        Rect const & c = state.clipRect;
        RECT scissor;
        scissor.left = static_cast<LONG>(vp.X + (p.x + c.x) * fx);
        scissor.top = static_cast<LONG>(vp.Y + (p.y + c.y) * fy);
        scissor.right = static_cast<LONG>(vp.X + (p.x + c.x + c.w) * fx);
        scissor.bottom = static_cast<LONG>(vp.Y + (p.y + c.y + c.h) * fy);
        check(device->SetScissorRect(&scissor), "DirectX call failed");
    }
    // Set for every state, so a state without clipping turns off an earlier state's scissor.
    check(device->SetRenderState(D3DRS_SCISSORTESTENABLE, state.clipEnabled ? TRUE : FALSE), "DirectX call failed");

    int buckets = 0;
    auto const end = state.primitives.end();
    // A bucket is a run of one type and texture key, and also one blend flag except for glyphs.
    // Each TrueType text is its own bucket.
    for (auto first = state.primitives.begin(); first != end;) {
        auto last = first + 1;
        if (first->type != tt_text) {
            bool const keyedByBlend = first->type != font1_glyphs;
            while (last != end && last->type == first->type && last->textureKey == first->textureKey &&
                   (!keyedByBlend || last->alphaBlend == first->alphaBlend))
                ++last;
        }
        renderBucket(state, first, last);
        ++buckets;
        first = last;
    }
    debug::processCounted("gui_buckets", buckets);
}

// Splits the bucket into draws that fit the type's buffer. With capacity 100, primitives of 60, 30
// and 20 vertices make one draw of 90 and one of 20.
void RenderContext::renderBucket(BatchState const & state, std::vector<Primitive>::iterator first,
                                 std::vector<Primitive>::iterator last) {
    int const type = first->type;
    if (type == tt_text) {
        for (auto it = first; it != last; ++it) it->command->execute(*this);
        return;
    }

    int const capacity = capacityOf(type);
    bool const textured = type == image_rect || type == font1_glyphs;
    int primitives = 0;
    int draws = 0;
    auto it = first;
    while (it != last) {
        // A primitive larger than the whole buffer can never be drawn.
        while (it != last && it->vertexCount > capacity) {
            con::getChannel("warning") << "gui: a primitive of " << it->vertexCount
                                       << " vertices does not fit its vertex buffer of " << capacity
                                       << " vertices and is dropped" << con::endl;
            ++it;
        }
        if (it == last) break;
        int vertices = 0;
        auto fill = it;
        // Greedy: primitives are taken in order until the next one would overflow the buffer.
        while (fill != last && vertices + fill->vertexCount <= capacity) {
            vertices += fill->vertexCount;
            ++fill;
        }

        IDirect3DVertexBuffer9 * buffer = nullptr;
        UINT stride = 0;
        DWORD fvf = 0;
        // A bucket of primitives with no vertices is passed over without locking or drawing.
        if (vertices > 0) {
            unsigned const v = static_cast<unsigned>(vertices);
            switch (type) {
            // Each draw discards and refills the buffer from vertex 0.
            case image_rect: textureOut = imageBuffer.lock(0, v, D3DLOCK_DISCARD); buffer = imageBuffer.get(); break;
            case font1_glyphs: textureOut = glyphBuffer.lock(0, v, D3DLOCK_DISCARD); buffer = glyphBuffer.get(); break;
            case color_triangles: colorOut = colorBuffer.lock(0, v, D3DLOCK_DISCARD); buffer = colorBuffer.get(); break;
            default: colorOut = lineBuffer.lock(0, v, D3DLOCK_DISCARD); buffer = lineBuffer.get(); break;
            }
            for (auto p = it; p != fill; ++p) p->command->execute(*this);
            primitives += static_cast<int>(fill - it);
            switch (type) {
            case image_rect: imageBuffer.unlock(); break;
            case font1_glyphs: glyphBuffer.unlock(); break;
            case color_triangles: colorBuffer.unlock(); break;
            default: lineBuffer.unlock(); break;
            }
            // Cleared so no command can write after the unlock.
            colorOut = nullptr;
            textureOut = nullptr;
            stride = textured ? sizeof(SVertexXyzDiffuseTex1) : sizeof(SVertexXyzDiffuse);
            fvf = textured ? SVertexXyzDiffuseTex1::FVF : SVertexXyzDiffuse::FVF;
        }
        it = fill;
        if (vertices == 0) continue;

        ID3DXEffect * effect = effectOf(type);
        check(effect->SetMatrix("mWorldViewProj", &state.worldViewProj), "DirectX call failed");
        // Every primitive in the bucket shares this texture key; texture() fetches the texture
        // again and may throw.
        if (textured) check(effect->SetTexture("tTex1", &texture(first->textureKey)), "DirectX call failed");
        // The glyph effect gets no blend flag; glyph runs are always queued blended.
        if (type != font1_glyphs) check(effect->SetBool("bAlphaBlend", first->alphaBlend), "DirectX call failed");
        check(device->SetVertexShader(nullptr), "Failed to reset vertex shader");
        check(device->SetFVF(fvf), "Failed to set FVF");
        check(device->SetStreamSource(0, buffer, 0, stride), "Failed to set stream source to vertex buffer");
        D3DPRIMITIVETYPE const primitive = type == line_list ? D3DPT_LINELIST : D3DPT_TRIANGLELIST;
        // Two vertices per line, three per triangle.
        UINT const count = static_cast<UINT>(type == line_list ? vertices / 2 : vertices / 3);
        // One draw call for each pass of the effect.
        for (CEffectRenderPass pass(*effect, 0); pass; ++pass) {
            check(device->DrawPrimitive(primitive, 0, count), "Failed to render primitive");
            ++draws;
        }
    }
    // Counted once per bucket, including the primitives dropped for size? No: only those actually
    // written to a buffer.
    debug::processCounted("gui_primitives", primitives);
    debug::processCounted("gui_render_primitive_calls", draws);
}

}  // namespace gui
