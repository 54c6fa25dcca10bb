#pragma once
// The interface's small value types: points, rectangles, colours, image
// descriptions and cursor states. Interface coordinates are logical unless
// a name says physical.
#include <cstdint>
#include <iosfwd>
#include <string>

namespace con {
class CChannel;
}

namespace gui {

// Also a size (width, height) or an offset.
struct Point {
    int x;
    int y;

    Point() : x(0), y(0) {}
    Point(int x_, int y_) : x(x_), y(y_) {}

    Point & operator+=(Point const & o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Point & operator-=(Point const & o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Point operator+(Point const & o) const { return Point(x + o.x, y + o.y); }
    Point operator-(Point const & o) const { return Point(x - o.x, y - o.y); }
    bool operator==(Point const & o) const { return x == o.x && y == o.y; }
    bool operator!=(Point const & o) const { return !(*this == o); }
};

struct Rect {
    int x;
    int y;
    int w;
    int h;

    Rect() : x(0), y(0), w(0), h(0) {}
    Rect(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}
    Rect(Point const & position, Point const & size) : x(position.x), y(position.y), w(size.x), h(size.y) {}

    // Half open: the right and bottom edges are outside.
    bool contains(Point const & p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    Point position() const { return Point(x, y); }
    Point size() const { return Point(w, h); }

    bool operator==(Rect const & o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    bool operator!=(Rect const & o) const { return !(*this == o); }
};

// Texture coordinates (0..1).
struct RectF {
    float x;
    float y;
    float w;
    float h;

    RectF() : x(0), y(0), w(0), h(0) {}
    RectF(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}

    bool operator==(RectF const & o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// Components 0..1.
struct Color {
    float r;
    float g;
    float b;
    float a;

    Color() : r(0), g(0), b(0), a(0) {}
    Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // From an ARGB word: each byte times 1/255.
    explicit Color(std::uint32_t argb);

    // The vertex colour: each component clamped to 0..1, times 255,
    // truncated, packed as alpha, red, green, blue from the high byte down.
    std::uint32_t toArgb() const;

    bool operator==(Color const & o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(Color const & o) const { return !(*this == o); }
};

// One ARGB word: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
struct ColorI {
    std::uint32_t argb;

    ColorI() : argb(0) {}
    explicit ColorI(std::uint32_t word) : argb(word) {}
    ColorI(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
        : argb(std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b) {}

    std::uint8_t a() const { return byte(24); }
    std::uint8_t r() const { return byte(16); }
    std::uint8_t g() const { return byte(8); }
    std::uint8_t b() const { return byte(0); }
    void setA(std::uint8_t v) { setByte(24, v); }
    void setR(std::uint8_t v) { setByte(16, v); }
    void setG(std::uint8_t v) { setByte(8, v); }
    void setB(std::uint8_t v) { setByte(0, v); }

private:
    std::uint8_t byte(int shift) const { return static_cast<std::uint8_t>(argb >> shift); }
    void setByte(int shift, std::uint8_t v) { argb = (argb & ~(0xFFu << shift)) | (std::uint32_t(v) << shift); }
};

// A vertex with its own colour.
struct ColorPoint : Point, Color {
    ColorPoint() = default;
    ColorPoint(Point const & p, Color const & c) : Point(p), Color(c) {}
};

// A pixel rectangle of a texture, or (rect.w == -1) the atlas element named
// by texture.
struct ImageDesc {
    Rect rect;
    std::string texture;

    ImageDesc() = default;
    ImageDesc(Rect const & r, std::string const & t) : rect(r), texture(t) {}
    // The atlas element of that name.
    explicit ImageDesc(std::string const & name) : rect(0, 0, -1, 0), texture(name) {}

    bool operator==(ImageDesc const & o) const { return rect == o.rect && texture == o.texture; }
};

// A cursor id and a cursor state of the theme.
struct MouseCursor {
    int cursor;
    int state;

    MouseCursor() : cursor(1), state(0) {}
    MouseCursor(int c, int s) : cursor(c), state(s) {}
};

// "( x, y )", "( x, y, w, h )", "( gui.Rect( x, y, w, h ), "name" )".
std::ostream & operator<<(std::ostream & out, Point const & p);
std::ostream & operator<<(std::ostream & out, Rect const & r);
std::ostream & operator<<(std::ostream & out, ImageDesc const & d);
con::CChannel & operator<<(con::CChannel & out, Rect const & r);
con::CChannel & operator<<(con::CChannel & out, ImageDesc const & d);

}  // namespace gui
