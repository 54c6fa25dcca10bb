// Skin information: bones with names, offset matrices and vertex weights,
// and the conversion of a mesh into an indexed blended mesh whose faces are
// grouped into bone combinations that each fit one matrix palette.
#include "com/ref_counted.h"
#include "d3dx9/mesh/mesh.h"

#include "d3d9/formats.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <string>

namespace platform {
namespace d3dx9 {

namespace {

// Marks an unassigned entry: a vertex not yet copied for the current combination, or a palette
// slot with no bone.
const DWORD kNone = 0xFFFFFFFF;
// A UBYTE4 of palette indices holds four influences.
const DWORD kMaxInfluences = 4;

struct Influence {
    DWORD bone;
    float weight;
};

typedef std::vector<DWORD> BoneSet;   // sorted bone numbers

// Merges two sorted bone sets into one sorted set; inputs without duplicates give an output
// without duplicates, e.g. {1,3} and {2,3} give {1,2,3}.
BoneSet unite(BoneSet const & a, BoneSet const & b) {
    BoneSet result;
    result.reserve(a.size() + b.size());
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

class SkinInfo final : public com::RefCounted<ID3DXSkinInfo> {
public:
    // Each bone starts unnamed, with an identity offset and no influences.
    SkinInfo(DWORD numVertices, DWORD numBones) : numVertices_(numVertices), bones_(numBones) {}


    // Everything is checked before anything changes, so a failed call leaves the bone's old
    // influences intact. A successful call replaces the whole list; a count of 0 clears it, and
    // null arrays are then allowed.
    HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD * vertices, const FLOAT * weights) override {
        if (bone >= bones_.size() || (numInfluences && (!vertices || !weights))) return D3DERR_INVALIDCALL;
        for (DWORD i = 0; i < numInfluences; ++i)
            if (vertices[i] >= numVertices_) return D3DERR_INVALIDCALL;
        bones_[bone].vertices.assign(vertices, vertices + numInfluences);
        bones_[bone].weights.assign(weights, weights + numInfluences);
        return D3D_OK;
    }
    DWORD GetNumBoneInfluences(DWORD bone) override {
        return bone < bones_.size() ? static_cast<DWORD>(bones_[bone].vertices.size()) : 0;
    }
    HRESULT GetBoneInfluence(DWORD bone, DWORD * vertices, FLOAT * weights) override {
        if (bone >= bones_.size() || !vertices || !weights) return D3DERR_INVALIDCALL;
        // No size is passed in, so the caller's arrays must hold GetNumBoneInfluences(bone)
        // entries.
        std::copy(bones_[bone].vertices.begin(), bones_[bone].vertices.end(), vertices);
        std::copy(bones_[bone].weights.begin(), bones_[bone].weights.end(), weights);
        return D3D_OK;
    }
    HRESULT GetMaxVertexInfluences(DWORD * maxVertexInfluences) override {
        if (!maxVertexInfluences) return D3DERR_INVALIDCALL;
        DWORD most = 0;
        // Counts the distinct bones per vertex, with no cap at four and no weight threshold, so
        // bones with zero weight count too.
        for (auto const & influences : vertexInfluences(numVertices_))
            most = std::max(most, static_cast<DWORD>(influences.size()));
        *maxVertexInfluences = most;
        return D3D_OK;
    }
    DWORD GetNumBones() override { return static_cast<DWORD>(bones_.size()); }
    HRESULT GetMaxFaceInfluences(LPDIRECT3DINDEXBUFFER9 indexBuffer, DWORD numFaces,
                                 DWORD * maxFaceInfluences) override;
    HRESULT SetBoneName(DWORD bone, LPCSTR name) override {
        if (bone >= bones_.size() || !name) return D3DERR_INVALIDCALL;
        bones_[bone].name = name;
        // The flag tells a name set to an empty string apart from no name; GetBoneName returns
        // null until a name is set.
        bones_[bone].named = true;
        return D3D_OK;
    }
    LPCSTR GetBoneName(DWORD bone) override {
        // The returned pointer belongs to the bone's string and stops being valid once SetBoneName
        // changes it.
        return bone < bones_.size() && bones_[bone].named ? bones_[bone].name.c_str() : nullptr;
    }
    HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX * boneTransform) override {
        if (bone >= bones_.size() || !boneTransform) return D3DERR_INVALIDCALL;
        bones_[bone].offset = *boneTransform;
        return D3D_OK;
    }
    D3DXMATRIX * GetBoneOffsetMatrix(DWORD bone) override {
        // The pointer is into bones_, which is sized once in the constructor, so a caller may
        // change the matrix through it.
        return bone < bones_.size() ? &bones_[bone].offset : nullptr;
    }
    HRESULT ConvertToIndexedBlendedMesh(LPD3DXMESH mesh, DWORD options, DWORD paletteSize, const DWORD * adjacencyIn,
                                        DWORD * adjacencyOut, DWORD * faceRemap, LPD3DXBUFFER * vertexRemap,
                                        DWORD * maxVertexInfluences, DWORD * numBoneCombinations,
                                        LPD3DXBUFFER * boneCombinationTable, LPD3DXMESH * newMesh) override;

private:
    struct Bone {
        std::string name;
        bool named = false;
        D3DXMATRIX offset = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        std::vector<DWORD> vertices;
        std::vector<float> weights;
    };

    ~SkinInfo() = default;
    // The bones of each vertex, a bone named twice for one vertex counted once.
    std::vector<std::vector<Influence>> vertexInfluences(DWORD vertexCount) const;
    // The bones that reach any corner of a face.
    static BoneSet faceBones(std::vector<std::vector<Influence>> const & influences, DWORD const * corners);

    DWORD numVertices_;
    std::vector<Bone> bones_;
};

// Bones are visited in ascending order, so each vertex's list is in bone order and all entries
// from one bone sit next to each other. That is why checking only back() is enough to merge a bone
// that names a vertex twice: weights 0.3 and 0.2 become one entry of 0.5. Vertices at or past
// vertexCount are skipped.
std::vector<std::vector<Influence>> SkinInfo::vertexInfluences(DWORD vertexCount) const {
    std::vector<std::vector<Influence>> result(vertexCount);
    for (DWORD b = 0; b < bones_.size(); ++b) {
        Bone const & bone = bones_[b];
        for (size_t i = 0; i < bone.vertices.size(); ++i) {
            DWORD v = bone.vertices[i];
            if (v >= vertexCount) continue;
            auto & list = result[v];
            if (!list.empty() && list.back().bone == b) list.back().weight += bone.weights[i];
            else list.push_back({b, bone.weights[i]});
        }
    }
    return result;
}

// Every corner must be a valid index into influences; callers check this first.
BoneSet SkinInfo::faceBones(std::vector<std::vector<Influence>> const & influences, DWORD const * corners) {
    BoneSet bones;
    for (int k = 0; k < 3; ++k)
        for (auto const & influence : influences[corners[k]]) bones.push_back(influence.bone);
    std::sort(bones.begin(), bones.end());
    bones.erase(std::unique(bones.begin(), bones.end()), bones.end());
    return bones;
}

HRESULT SkinInfo::GetMaxFaceInfluences(LPDIRECT3DINDEXBUFFER9 indexBuffer, DWORD numFaces, DWORD * maxFaceInfluences) {
    if (!indexBuffer || !maxFaceInfluences) return D3DERR_INVALIDCALL;
    D3DINDEXBUFFER_DESC desc;
    HRESULT hr = indexBuffer->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    // Only a 32-bit format is read as 4-byte indices; every other format is read as 16-bit.
    UINT indexSize = desc.Format == D3DFMT_INDEX32 ? 4 : 2;
    // Checked before locking, so the copy below never reads past the end of the buffer.
    if (static_cast<UINT64>(numFaces) * 3 * indexSize > desc.Size) return D3DERR_INVALIDCALL;
    void * data = nullptr;
    hr = indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    std::vector<DWORD> indices(static_cast<size_t>(numFaces) * 3);
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indexSize == 4) std::memcpy(&indices[i], static_cast<BYTE const *>(data) + i * 4, 4);
        else indices[i] = static_cast<WORD const *>(data)[i];
    }
    // Unlocked before the index checks, so returning early below leaves no lock behind.
    indexBuffer->Unlock();
    auto influences = vertexInfluences(numVertices_);
    DWORD most = 0;
    for (DWORD f = 0; f < numFaces; ++f) {
        for (int k = 0; k < 3; ++k)
            if (indices[f * 3 + k] >= numVertices_) return D3DERR_INVALIDCALL;
        most = std::max(most, static_cast<DWORD>(faceBones(influences, &indices[f * 3]).size()));
    }
    *maxFaceInfluences = most;
    return D3D_OK;
}

HRESULT SkinInfo::ConvertToIndexedBlendedMesh(LPD3DXMESH mesh, DWORD options, DWORD paletteSize,
                                              const DWORD * adjacencyIn, DWORD * adjacencyOut, DWORD * faceRemap,
                                              LPD3DXBUFFER * vertexRemap, DWORD * maxVertexInfluences,
                                              DWORD * numBoneCombinations, LPD3DXBUFFER * boneCombinationTable,
                                              LPD3DXMESH * newMesh) {
    if (vertexRemap) *vertexRemap = nullptr;
    if (boneCombinationTable) *boneCombinationTable = nullptr;
    if (newMesh) *newMesh = nullptr;
    // Only meshes of this library's Mesh type are accepted; any other ID3DXMesh fails the cast and
    // the call.
    auto * source = dynamic_cast<Mesh *>(mesh);
    if (!source || !newMesh || !numBoneCombinations || !boneCombinationTable || paletteSize == 0)
        return D3DERR_INVALIDCALL;
    DWORD faceCount = source->GetNumFaces();
    DWORD vertexCount = source->GetNumVertices();
    // Bone vertex numbers are checked against the mesh's own count, which may differ from the
    // count the skin was created with.
    for (auto const & bone : bones_)
        for (DWORD v : bone.vertices)
            if (v >= vertexCount) return D3DERR_INVALIDCALL;

    std::vector<BYTE> vertices;
    std::vector<DWORD> indices;
    HRESULT hr = source->readVertices(vertices);
    if (SUCCEEDED(hr)) hr = source->readIndices(indices);
    if (FAILED(hr)) return hr;
    for (DWORD index : indices)
        if (index >= vertexCount) return D3DERR_INVALIDCALL;
    std::vector<DWORD> adjacency;
    if (adjacencyIn) {
        adjacency.assign(adjacencyIn, adjacencyIn + static_cast<size_t>(faceCount) * 3);
    } else if (adjacencyOut) {
        hr = source->adjacency(0.0f, adjacency);
        if (FAILED(hr)) return hr;
    }

    // The strongest influences of each vertex (at most four), weights summing to 1.
    auto influences = vertexInfluences(vertexCount);
    // Starts at 1 so that a mesh with no influences still gets one blend slot and no weight
    // element.
    DWORD blendCount = 1;
    for (auto & list : influences) {
        // The sort is stable, so of two equal weights the lower bone number is kept. After
        // trimming to four, the weights are rescaled: 2, 1, 1 become 0.5, 0.25, 0.25. A vertex
        // whose weights sum to 0 keeps them as they are.
        std::stable_sort(list.begin(), list.end(),
                         [](Influence const & a, Influence const & b) { return a.weight > b.weight; });
        if (list.size() > kMaxInfluences) list.resize(kMaxInfluences);
        float sum = 0;
        for (auto const & influence : list) sum += influence.weight;
        if (sum > 0)
            for (auto & influence : list) influence.weight /= sum;
        blendCount = std::max(blendCount, static_cast<DWORD>(list.size()));
    }
    // Palette indices are bytes: a palette beyond 256 slots leaves the rest unused.
    DWORD usable = std::min<DWORD>(paletteSize, 256);
    std::vector<BoneSet> faceSets(faceCount);
    for (DWORD f = 0; f < faceCount; ++f) {
        faceSets[f] = faceBones(influences, &indices[f * 3]);
        // A face must fit one palette.
        if (faceSets[f].size() > usable) return D3DERR_INVALIDCALL;
    }

    // Combinations: per attribute in ascending order, each greedily taking the
    // faces (in order) whose bones still fit its palette.
    struct Combination {
        DWORD attribute;
        std::vector<DWORD> faces;
        BoneSet bones;
    };
    std::vector<Combination> combinations;
    std::vector<DWORD> byAttribute(faceCount);
    std::iota(byAttribute.begin(), byAttribute.end(), 0u);
    std::vector<DWORD> const & attributes = source->attributes();
    std::stable_sort(byAttribute.begin(), byAttribute.end(),
                     [&](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });
    for (size_t begin = 0; begin < byAttribute.size();) {
        size_t end = begin;
        while (end < byAttribute.size() && attributes[byAttribute[end]] == attributes[byAttribute[begin]]) ++end;
        std::vector<DWORD> remaining(byAttribute.begin() + begin, byAttribute.begin() + end);
        // Each pass makes one combination from the faces that still fit and passes the rest to the
        // next pass. The first remaining face always fits, so every pass takes at least one face
        // and the loop ends. With a palette of 2 and faces using {0,1}, {2} and {1}, the first
        // combination takes {0,1} and {1}, and the second takes {2}.
        while (!remaining.empty()) {
            Combination combination{attributes[remaining.front()], {}, {}};
            std::vector<DWORD> rest;
            for (DWORD f : remaining) {
                BoneSet merged = unite(combination.bones, faceSets[f]);
                if (merged.size() <= usable) {
                    combination.bones.swap(merged);
                    combination.faces.push_back(f);
                } else {
                    rest.push_back(f);
                }
            }
            combinations.push_back(std::move(combination));
            remaining.swap(rest);
        }
        begin = end;
    }

    // The blended layout: position, blend weights, palette indices, then the
    // source's other elements in their order.
    Elements const & from = source->elements();
    Elements layout;
    WORD offset = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE usageIndex, WORD size) {
        layout.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, usageIndex});
        offset = static_cast<WORD>(offset + size);
    };
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
    // One weight fewer than the blend count is stored; entry 0 is never used, because a weight
    // count of 0 adds no weight element.
    static const BYTE weightTypes[] = {0, D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3};
    DWORD weightCount = blendCount - 1;
    if (weightCount) add(weightTypes[weightCount], D3DDECLUSAGE_BLENDWEIGHT, 0, static_cast<WORD>(4 * weightCount));
    // The palette-index element is always present, even for a single influence.
    add(D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0, 4);
    for (auto const & e : from) {
        // Stream 0xFF marks the end element of the source declaration.
        if (e.Stream == 0xFF) break;
        // Position is already the first element, and any old blend data is replaced by the new
        // elements, so these are skipped.
        if (e.Usage == D3DDECLUSAGE_POSITION || e.Usage == D3DDECLUSAGE_POSITIONT ||
            e.Usage == D3DDECLUSAGE_BLENDWEIGHT || e.Usage == D3DDECLUSAGE_BLENDINDICES)
            continue;
        add(e.Type, e.Usage, e.UsageIndex, static_cast<WORD>(d3d9::declTypeSize(e.Type)));
    }
    layout.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
    UINT stride = offset;

    // Vertices are split per combination: their palette indices differ.
    std::vector<DWORD> vertexOld, newIndices(indices.size()), faceOld, newAttributes;
    std::vector<D3DXATTRIBUTERANGE> ranges;
    // Maps a bone to its slot in the current combination. Stale entries from earlier combinations
    // are never read, because a vertex's bones all belong to the bones of the face that brings it
    // in.
    std::vector<DWORD> slotOf(bones_.size(), kNone);
    // A vertex is copied once per combination that uses it; one shared by two combinations is
    // copied twice, because its palette indices differ.
    std::vector<DWORD> newOf(vertexCount), combinationOf(vertexCount, kNone);
    std::vector<BYTE> newVertices;
    VertexConverter converter(from, layout);
    UINT sourceStride = source->GetNumBytesPerVertex();
    for (DWORD c = 0; c < combinations.size(); ++c) {
        Combination const & combination = combinations[c];
        for (DWORD slot = 0; slot < combination.bones.size(); ++slot) slotOf[combination.bones[slot]] = slot;
        // The range's attribute is the combination number, matching newAttributes; the material
        // attribute goes into the bone table.
        D3DXATTRIBUTERANGE range{c, static_cast<DWORD>(faceOld.size()), static_cast<DWORD>(combination.faces.size()),
                                 static_cast<DWORD>(vertexOld.size()), 0};
        for (DWORD f : combination.faces) {
            DWORD newFace = static_cast<DWORD>(faceOld.size());
            faceOld.push_back(f);
            newAttributes.push_back(c);
            for (int k = 0; k < 3; ++k) {
                DWORD v = indices[f * 3 + k];
                if (combinationOf[v] != c) {
                    combinationOf[v] = c;
                    newOf[v] = static_cast<DWORD>(vertexOld.size());
                    vertexOld.push_back(v);
                    size_t at = newVertices.size();
                    newVertices.resize(at + stride);
                    BYTE * out = newVertices.data() + at;
                    // The converter fills the vertex first; weights and palette indices are then
                    // written at offset 12, which matches the order of the layout's first
                    // elements.
                    converter.convert(vertices.data() + static_cast<size_t>(v) * sourceStride, out);
                    BYTE palette[4] = {0, 0, 0, 0};
                    float weights[3] = {0, 0, 0};
                    auto const & list = influences[v];
                    for (size_t i = 0; i < list.size(); ++i) {
                        // Slot numbers fit in a byte because a combination never holds more than
                        // usable bones, at most 256.
                        palette[i] = static_cast<BYTE>(slotOf[list[i].bone]);
                        if (i < weightCount) weights[i] = list[i].weight;
                    }
                    if (weightCount) std::memcpy(out + 12, weights, 4 * weightCount);
                    std::memcpy(out + 12 + 4 * weightCount, palette, 4);
                }
                newIndices[newFace * 3 + k] = newOf[v];
            }
        }
        range.VertexCount = static_cast<DWORD>(vertexOld.size()) - range.VertexStart;
        ranges.push_back(range);
    }
    DWORD newCount = static_cast<DWORD>(vertexOld.size());
    Mesh * result = nullptr;
    // The caller's options pass through, with 32-bit indices added once the split vertices pass
    // 0xFFFF.
    hr = Mesh::create(source->device(), faceCount, newCount, options | (newCount > 0xFFFF ? D3DXMESH_32BIT : 0),
                      layout, &result);
    if (FAILED(hr)) return hr;
    hr = result->writeVertices(newVertices);
    if (SUCCEEDED(hr)) hr = result->writeIndices(newIndices);
    if (FAILED(hr)) {
        result->Release();
        return hr;
    }
    result->attributes() = newAttributes;
    result->setAttributeRanges(ranges);

    // The table: the combinations, then each one's palette of paletteSize slots.
    size_t count = combinations.size();
    // One buffer holds count entries followed by count*paletteSize bone ids, and each entry's
    // BoneId points into that same buffer. For example, 2 combinations with a palette of 3 need 2
    // entries and 6 ids.
    size_t bytes = count * sizeof(D3DXBONECOMBINATION) + count * paletteSize * sizeof(DWORD);
    ID3DXBuffer * table = nullptr;
    if (FAILED(D3DXCreateBuffer(static_cast<DWORD>(bytes), &table))) {
        result->Release();
        return E_OUTOFMEMORY;
    }
    auto * entries = static_cast<D3DXBONECOMBINATION *>(table->GetBufferPointer());
    auto * slots = reinterpret_cast<DWORD *>(static_cast<BYTE *>(table->GetBufferPointer()) +
                                             count * sizeof(D3DXBONECOMBINATION));
    for (size_t c = 0; c < count; ++c) {
        D3DXATTRIBUTERANGE const & range = ranges[c];
        DWORD * boneIds = slots + c * paletteSize;
        for (DWORD slot = 0; slot < paletteSize; ++slot)
            boneIds[slot] = slot < combinations[c].bones.size() ? combinations[c].bones[slot] : kNone;
        entries[c] = D3DXBONECOMBINATION{combinations[c].attribute, range.FaceStart, range.FaceCount,
                                         range.VertexStart, range.VertexCount, boneIds};
    }

    // faceRemap gets new-to-old face numbers and must hold faceCount entries.
    if (faceRemap) std::copy(faceOld.begin(), faceOld.end(), faceRemap);
    if (adjacencyOut) {
        std::vector<DWORD> faceNew(faceCount);
        for (DWORD f = 0; f < faceCount; ++f) faceNew[faceOld[f]] = f;
        for (DWORD f = 0; f < faceCount; ++f)
            for (int k = 0; k < 3; ++k) {
                DWORD neighbour = adjacency[faceOld[f] * 3 + k];
                // Neighbours renumbered through the inverse map; kNone or any other out-of-range
                // value stays kNone.
                adjacencyOut[f * 3 + k] = neighbour < faceCount ? faceNew[neighbour] : kNone;
            }
    }
    if (vertexRemap) {
        *vertexRemap = bufferOf(vertexOld.data(), vertexOld.size() * sizeof(DWORD));
        if (!*vertexRemap) {
            table->Release();
            result->Release();
            return E_OUTOFMEMORY;
        }
    }
    if (maxVertexInfluences) *maxVertexInfluences = blendCount;
    *numBoneCombinations = static_cast<DWORD>(count);
    *boneCombinationTable = table;
    *newMesh = result;
    return D3D_OK;
}

}  // namespace

}  // namespace d3dx9
}  // namespace platform

// The vertex format is the mesh's business; the skin keeps only the vertex count.
HRESULT WINAPI D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD, DWORD numBones, LPD3DXSKININFO * skinInfo) {
    if (!skinInfo) return D3DERR_INVALIDCALL;
    *skinInfo = nullptr;
    // Allocation failure is reported as E_OUTOFMEMORY instead of an exception crossing the API.
    try {
        *skinInfo = new platform::d3dx9::SkinInfo(numVertices, numBones);
    } catch (std::bad_alloc const &) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
