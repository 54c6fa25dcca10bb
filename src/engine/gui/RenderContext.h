#pragma once
// The batched 2D renderer of the interface. Widgets queue primitives with
// the draw calls while the window tree draws; flush() groups consecutive
// compatible primitives into buckets, writes their vertices into one of four
// dynamic vertex buffers and draws each bucket through its effect. A draw
// call is made per run of primitives sharing type, texture and blend flag
// (and per buffer fill); viewport, clip and direct-drawing changes start a
// new batch state.
//
// The render context also keeps the texture registry through which images
// name textures by small numbers, the texture atlas, and the logical and
// physical viewports.
#include "engine/device/VertexFormats.h"
#include "engine/gui/Image.h"
#include "engine/gui/Types.h"
#include "engine/gui/VertexBuffer.h"

#include <luabind/object_fwd.hpp>

#include <d3d9.h>
#include <d3dx9math.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

class CResourceId;
class CTextureAtlas;
struct ID3DXEffect;

namespace global {
namespace debug {
// Outlines queued around TrueType texts; false at load.
extern bool showGuiRects;
}  // namespace debug
}  // namespace global

namespace gui {

class Font;
class TTFont;

class RenderContext {
public:
    // Lua "RenderContexParams".
    struct InitParams {
        std::string lineEffect;
        std::string colorRectEffect;
        std::string imageRectEffect;
        std::string font1Effect;
        Rect viewport;  // the logical viewport
        // Capacities of the vertex buffers, in vertices.
        int colorRectVerts;
        int imageRectVerts;
        int font1Verts;
        int lineVerts;
        std::string atlasDesc;  // the atlas description loaded by init, if any

        InitParams();
    };

    // Pixels added after each glyph of a bitmap-font string.
    struct SpacingParams {
        int charSpacing;

        explicit SpacingParams(int spacing = 0) : charSpacing(spacing) {}
    };

    // The kinds of queued primitive.
    enum PrimitiveType { image_rect = 0, color_triangles = 2, font1_glyphs = 3, tt_text = 4, line_list = 5 };

    // Writes one primitive's vertices (or draws its text) at flush time.
    class DrawPrimitiveCommand {
    public:
        virtual ~DrawPrimitiveCommand() = default;
        virtual void execute(RenderContext & rc) = 0;
    };

    // Reads the device's viewport; creates no Direct3D resource (init does).
    RenderContext(IDirect3DDevice9 & device, InitParams const & params);
    RenderContext(RenderContext const &) = delete;
    RenderContext & operator=(RenderContext const &) = delete;
    ~RenderContext();

    // A render context from the "render" entry of a table (a
    // "RenderContexParams"); the binding's cast error when it is not one.
    static std::unique_ptr<RenderContext> createFromLua(luabind::object & table, IDirect3DDevice9 & device);

    // Device life: vertex buffers, the atlas of atlasDesc and the textures.
    void init();
    void finit();
    void releaseTextures();
    void acquireTextures();
    bool isInitialised() const { return initialised; }

    // Keeps only the last batch state, with what it queued.
    void begin();
    // Draws everything queued and starts again with one fresh batch state.
    void flush();

    void setViewport(Rect const & viewport);
    // The clip rectangle is logical, of the parameter viewport.
    void setClipRect(bool enable, Rect const & clip);
    // True: the projection of the physical viewport's size.
    void setDirectDrawing(bool direct);
    void setAtlas(std::unique_ptr<CTextureAtlas> atlas);
    CTextureAtlas * getAtlas() const { return atlas.get(); }

    // The device viewport (x, y, width, height) as last read.
    Rect const & physicalViewport() const { return physical; }
    // The logical viewport of the current (last) batch state.
    Rect const & viewport() const;
    float logicalToPhysicalX() const { return sx; }
    float logicalToPhysicalY() const { return sy; }
    float physicalToLogicalX() const { return ix; }
    float physicalToLogicalY() const { return iy; }

    IDirect3DDevice9 & getDevice() const { return *device; }
    InitParams const & getParams() const { return params; }

    // Textures by number: registering a name twice (same case) gives the
    // same number; numbers stay valid across device loss.
    int registerTexture(CResourceId const & name);
    IDirect3DTexture9 & texture(int index);
    Point textureSize(int index);
    RectF imageRectToUv(Rect const & pixels, int texture);
    Image image(Rect const & pixels, int texture);
    // The atlas element of that name, or Image() without one.
    Image atlasImage(CResourceId const & name);

    // `count` segments from 2 * count points (start and end of each).
    void drawLine(Point const * points, int count, Color const & colour, bool alphaBlend);
    // `count` triangles from 3 * count points.
    void drawColorPoly(Point const * points, int count, Color const & colour, bool alphaBlend);
    void drawDiffuseColorPoly(ColorPoint const * points, int count, bool alphaBlend);
    // A border strip on each side with a non-zero border size, then the fill.
    void drawColorRect(Rect const & r, Color const & fill, Color const & border, Point const & borderSize,
                       bool alphaBlend);
    // Nothing for an image without texture; the image gives only its texture.
    void drawImageRect(Rect const & r, RectF const & uv, Color const & colour, Image const & image, bool alphaBlend);
    void drawImageRect(Rect const & r, Color const & colour, Image const & image, bool alphaBlend);
    // One primitive per run of characters whose glyphs share a texture.
    void drawFont1String(Point const & position, wchar_t const * text, unsigned count, Color const & colour,
                         Font const & font, SpacingParams const & spacing);
    // The rectangle is physical; the font draws the text at flush time.
    void drawFontTTString(Rect const & physicalRect, wchar_t const * text, unsigned length, Color const & colour,
                          TTFont & font, int format);

private:
    class LineCommand;  // lines and single-colour triangles
    class DiffusePolyCommand;
    class ColorRectCommand;
    class ImageRectCommand;
    class Font1Command;
    class TTTextCommand;

    struct Primitive {
        int type;
        int vertexCount;
        Rect bounds;
        std::shared_ptr<DrawPrimitiveCommand> command;
        int textureKey;
        int secondKey;
        int alphaBlend;
    };

    struct BatchState {
        std::vector<Primitive> primitives;
        Rect viewport;
        D3DXMATRIX worldViewProj;
        Rect clipRect;
        bool clipEnabled;
    };

    struct TextureEntry {
        std::string name;
        IDirect3DTexture9 * texture;
    };

    static D3DXMATRIX projection(float width, float height);
    void readPhysicalViewport();
    BatchState & pushState();
    void queue(int type, int vertexCount, Rect const & bounds, std::shared_ptr<DrawPrimitiveCommand> command,
               int textureKey, bool alphaBlend);
    void flushState(BatchState & state);
    void renderBucket(BatchState const & state, std::vector<Primitive>::iterator first,
                      std::vector<Primitive>::iterator last);
    int capacityOf(int type) const;
    ID3DXEffect * effectOf(int type);

    // Vertex output of the commands while a buffer is locked.
    void putVertex(float x, float y, D3DCOLOR colour);
    void putRect(Rect const & r, D3DCOLOR colour);
    void putTexturedRect(float x, float y, float w, float h, RectF const & uv, D3DCOLOR colour);

    bool initialised;
    InitParams params;
    IDirect3DDevice9 * device;
    std::unique_ptr<CTextureAtlas> atlas;
    Rect physical;
    float sx, sy, ix, iy;

    VertexBuffer<SVertexXyzDiffuse> lineBuffer;
    VertexBuffer<SVertexXyzDiffuse> colorBuffer;
    VertexBuffer<SVertexXyzDiffuseTex1> imageBuffer;
    VertexBuffer<SVertexXyzDiffuseTex1> glyphBuffer;
    SVertexXyzDiffuse * colorOut;
    SVertexXyzDiffuseTex1 * textureOut;

    std::vector<TextureEntry> textures;
    std::list<BatchState> batches;
    ID3DXEffect * frameEffects[line_list + 1];
};

}  // namespace gui
