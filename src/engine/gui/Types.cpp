/*
 * Converts colours between float components and ARGB words, and prints points, rectangles and
 * image descriptions. The console channel output is built from the same stream text.
 */
#include "engine/gui/Types.h"

#include "engine/console/Channel.h"

#include <ostream>
#include <sstream>

namespace gui {

namespace {

// NaN and values outside 0..1 would wrap around in the packed byte.
std::uint32_t componentByte(float v) {
    // !(v > 0) also catches NaN, which fails every comparison. Example: 0.5 gives 127.5, truncated
    // to 127.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<std::uint32_t>(v * 255.0f);
}

template <class T>
std::string text(T const & value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

// Example: 0x80FF0000 gives a = 128/255 (about 0.502), r = 1, g = 0 and b = 0.
Color::Color(std::uint32_t argb)
    : r(static_cast<float>((argb >> 16) & 0xFF) * (1.0f / 255.0f)),
      g(static_cast<float>((argb >> 8) & 0xFF) * (1.0f / 255.0f)),
      b(static_cast<float>(argb & 0xFF) * (1.0f / 255.0f)),
      a(static_cast<float>((argb >> 24) & 0xFF) * (1.0f / 255.0f)) {}

std::uint32_t Color::toArgb() const {
    return componentByte(a) << 24 | componentByte(r) << 16 | componentByte(g) << 8 | componentByte(b);
}

std::ostream & operator<<(std::ostream & out, Point const & p) {
    return out << "( " << p.x << ", " << p.y << " )";
}

std::ostream & operator<<(std::ostream & out, Rect const & r) {
    return out << "( " << r.x << ", " << r.y << ", " << r.w << ", " << r.h << " )";
}

std::ostream & operator<<(std::ostream & out, ImageDesc const & d) {
    // Example output: ( gui.Rect( 1, 2, 3, 4 ), "a.dds" ), with the rectangle printed by the Rect
    // operator above.
    return out << "( gui.Rect" << d.rect << ", \"" << d.texture << "\" )";
}

con::CChannel & operator<<(con::CChannel & out, Rect const & r) { return out << text(r); }

con::CChannel & operator<<(con::CChannel & out, ImageDesc const & d) { return out << text(d); }

}  // namespace gui
