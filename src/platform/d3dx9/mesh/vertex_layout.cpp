// Vertex layouts of meshes.
#include "d3dx9/mesh/vertex_layout.h"

#include "d3d9/formats.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace d3dx9 {

namespace {

// A terminator is recognised by its stream of 0xFF alone; the other fields of the marker are not
// looked at.
bool isEnd(D3DVERTEXELEMENT9 const & e) { return e.Stream == 0xFF; }

bool sameElement(D3DVERTEXELEMENT9 const & a, D3DVERTEXELEMENT9 const & b) {
    return a.Stream == b.Stream && a.Offset == b.Offset && a.Type == b.Type && a.Method == b.Method &&
           a.Usage == b.Usage && a.UsageIndex == b.UsageIndex;
}

// Component count of the four float types, and 0 for any other type, which callers read as "not a
// float type".
int floatCount(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 1;
    case D3DDECLTYPE_FLOAT2: return 2;
    case D3DDECLTYPE_FLOAT3: return 3;
    case D3DDECLTYPE_FLOAT4: return 4;
    default: return 0;
    }
}

}  // namespace

// Copies elements up to and including the end marker, reading at most MAX_FVF_DECL_SIZE entries. A
// null declaration gives an empty list; position, normal and the marker give three entries.
Elements declarationElements(const D3DVERTEXELEMENT9 * declaration) {
    Elements elements;
    if (!declaration) return elements;
    for (UINT i = 0; i < MAX_FVF_DECL_SIZE; ++i) {
        D3DVERTEXELEMENT9 const & e = declaration[i];
        if (isEnd(e)) {
            elements.push_back(e);
            return elements;
        }
        // One unusable element empties the whole result rather than being dropped on its own.
        if (e.Stream != 0 || d3d9::declTypeSize(e.Type) == 0) return {};
        elements.push_back(e);
    }
    return {};
}

Elements fvfElements(DWORD fvf) {
    DWORD const position = fvf & D3DFVF_POSITION_MASK;
    DWORD const texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The high position bit only ever makes XYZ into XYZW; the bit beside it means nothing.
    bool const knownPosition = position != 0 && (position <= D3DFVF_XYZB5 || position == D3DFVF_XYZW);
    // The accepted positions are the codes up to XYZB5, plus XYZW. The reserved mask leaves out
    // the bit XYZW uses, so an XYZW format is not refused as reserved.
    if (!knownPosition || texCount > 8 || (fvf & (D3DFVF_RESERVED0 | (D3DFVF_RESERVED2 & ~D3DFVF_XYZW)))) return {};
    return d3d9::elementsFromFvf(fvf);
}

// Takes the furthest end rather than a sum, so element order and gaps do not matter. A FLOAT3 at
// offset 0 and a D3DCOLOR at 12 give max(12, 16) = 16; an empty list gives 0.
UINT layoutVertexSize(Elements const & elements) {
    UINT size = 0;
    for (auto const & e : elements)
        if (!isEnd(e)) size = std::max<UINT>(size, e.Offset + d3d9::declTypeSize(e.Type));
    return size;
}

DWORD fvfFromElements(Elements const & elements) {
    DWORD fvf = 0;
    // Each blend weight float counts as one beta, and blend indices count as one more; the total
    // picks the XYZBn position code below.
    int betas = 0;
    DWORD texCount = 0;
    DWORD texSizes = 0;
    for (auto const & e : elements) {
        if (isEnd(e)) break;
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITION:
            fvf |= e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ;
            break;
        case D3DDECLUSAGE_POSITIONT: fvf |= D3DFVF_XYZRHW; break;
        case D3DDECLUSAGE_BLENDWEIGHT: betas += floatCount(e.Type); break;
        case D3DDECLUSAGE_BLENDINDICES:
            ++betas;
            fvf |= e.Type == D3DDECLTYPE_UBYTE4 ? D3DFVF_LASTBETA_UBYTE4 : D3DFVF_LASTBETA_D3DCOLOR;
            break;
        case D3DDECLUSAGE_NORMAL: fvf |= D3DFVF_NORMAL; break;
        case D3DDECLUSAGE_PSIZE: fvf |= D3DFVF_PSIZE; break;
        case D3DDECLUSAGE_COLOR: fvf |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR; break;
        case D3DDECLUSAGE_TEXCOORD: {
            if (e.UsageIndex >= 8) return 0;
            int n = floatCount(e.Type);
            DWORD code = n == 1 ? D3DFVF_TEXTUREFORMAT1 : n == 3 ? D3DFVF_TEXTUREFORMAT3
                         : n == 4 ? D3DFVF_TEXTUREFORMAT4 : D3DFVF_TEXTUREFORMAT2;
            // Each texture set has a two-bit size code at bit 16 + 2 × index, so set 1 lands in
            // bits 18 and 19. Non-float types take the two-float code here and are refused by the
            // round trip.
            texSizes |= code << (16 + 2 * e.UsageIndex);
            texCount = std::max<DWORD>(texCount, e.UsageIndex + 1u);
            break;
        }
        default: return 0;
        }
    }
    // Position codes stop at XYZB5, so more than five betas have no format.
    if (betas > 5) return 0;
    if (betas > 0) {
        if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ) return 0;
        // The XYZBn codes follow XYZRHW in steps of 2, so three betas give XYZRHW + 6, which is
        // XYZB3.
        fvf = (fvf & ~static_cast<DWORD>(D3DFVF_POSITION_MASK)) | static_cast<DWORD>(D3DFVF_XYZRHW + 2 * betas);
    }
    fvf |= (texCount << D3DFVF_TEXCOUNT_SHIFT) | texSizes;
    // Only a layout that the format reproduces element for element is that format.
    Elements again = fvfElements(fvf);
    // The lengths must match, end marker included, so a list without its marker never yields a
    // format.
    if (again.size() != elements.size()) return 0;
    for (size_t i = 0; i < again.size(); ++i)
        if (!sameElement(again[i], elements[i])) return 0;
    return fvf;
}

// Returns the first match before the end marker, as a pointer into the vector; it stays valid only
// while the vector is unchanged.
D3DVERTEXELEMENT9 const * findElement(Elements const & elements, BYTE usage, BYTE usageIndex) {
    for (auto const & e : elements) {
        if (isEnd(e)) break;
        if (e.Usage == usage && e.UsageIndex == usageIndex) return &e;
    }
    return nullptr;
}

VertexConverter::VertexConverter(Elements const & from, Elements const & to) {
    for (auto const & t : to) {
        if (isEnd(t)) break;
        // A step starts zero-filled (source offset -1). Position usages are flagged so that a
        // missing fourth component becomes 1.
        Step step{t.Offset, d3d9::declTypeSize(t.Type), -1, 0, t.Type,
                  t.Usage == D3DDECLUSAGE_POSITION || t.Usage == D3DDECLUSAGE_POSITIONT};
        if (D3DVERTEXELEMENT9 const * s = findElement(from, t.Usage, t.UsageIndex)) {
            // A source is taken only for an exact type match or for float to float; a D3DCOLOR
            // feeding a FLOAT4, for example, leaves the target zero.
            if (s->Type == t.Type || (floatCount(s->Type) && floatCount(t.Type))) {
                step.sourceOffset = s->Offset;
                step.sourceType = s->Type;
            }
        }
        steps_.push_back(step);
    }
}

// Converts one vertex; the source and target buffers must hold at least the vertex sizes of the
// two layouts.
void VertexConverter::convert(BYTE const * source, BYTE * target) const {
    for (auto const & step : steps_) {
        BYTE * out = target + step.targetOffset;
        if (step.sourceOffset < 0) {
            std::memset(out, 0, step.targetSize);
            continue;
        }
        BYTE const * in = source + step.sourceOffset;
        if (step.sourceType == step.targetType) {
            std::memcpy(out, in, step.targetSize);
            continue;
        }
        // Floats are converted component by component: a FLOAT3 position written as FLOAT4 gets x,
        // y, z and w = 1, and a FLOAT4 written as FLOAT2 keeps the first two. memcpy means the
        // vertex bytes need no alignment.
        int have = floatCount(step.sourceType), want = floatCount(step.targetType);
        for (int i = 0; i < want; ++i) {
            float value = i == 3 && step.position ? 1.0f : 0.0f;
            if (i < have) std::memcpy(&value, in + 4 * i, 4);
            std::memcpy(out + 4 * i, &value, 4);
        }
    }
}

}  // namespace d3dx9
}  // namespace platform
