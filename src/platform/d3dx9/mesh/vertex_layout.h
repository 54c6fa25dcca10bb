#pragma once
// Vertex layouts of meshes: declarations, their flexible formats, and the
// copy of vertices from one layout to another.
#include <d3dx9mesh.h>

#include <vector>

namespace platform {
namespace d3dx9 {

typedef std::vector<D3DVERTEXELEMENT9> Elements;

// The elements of a declaration, with its end marker; empty when the
// declaration has no end within MAX_FVF_DECL_SIZE elements or an element
// cannot be part of a mesh (a stream other than 0, an unknown type).
Elements declarationElements(const D3DVERTEXELEMENT9 * declaration);
// The elements of a flexible format (with the end marker); empty for a
// format without a position or with bits that describe nothing: a position
// type that does not exist, more than eight texture coordinate sets, a
// reserved bit.
Elements fvfElements(DWORD fvf);
// Bytes of one vertex: the end of the element that reaches furthest.
UINT layoutVertexSize(Elements const & elements);
// The flexible format that stands for exactly these elements, or 0.
DWORD fvfFromElements(Elements const & elements);
// The element of a usage, or null.
D3DVERTEXELEMENT9 const * findElement(Elements const & elements, BYTE usage, BYTE usageIndex);

// Copies vertices between two layouts: each element of the target takes the
// source element of the same usage and usage index (floats converted between
// one to four components, a missing w of a position set to 1); elements the
// source lacks are zero.
class VertexConverter {
public:
    VertexConverter(Elements const & from, Elements const & to);
    void convert(BYTE const * source, BYTE * target) const;

private:
    struct Step {
        WORD targetOffset;
        UINT targetSize;
        int sourceOffset;   // -1: no source, zero-filled
        BYTE sourceType;
        BYTE targetType;
        bool position;
    };
    std::vector<Step> steps_;
};

}  // namespace d3dx9
}  // namespace platform
