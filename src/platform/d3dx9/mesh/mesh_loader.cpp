// Meshes from X files: positions, polygons (split into fans of triangles),
// normals per face corner, texture coordinates, materials with texture file
// names and effect instances, and skin weights. Vertices keep the file's
// order; one that meets different normals is split; a whole file is one
// mesh, each part moved by the matrices of the frames around it.
#include "d3dx9/mesh/mesh.h"

#include <d3dx9xof.h>
#include <rmxfguid.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace platform {
namespace d3dx9 {

namespace {

// Templates the retained-mode ids do not name.
const GUID kSkinMeshHeader = {0x3CF169CE, 0xFF7C, 0x44AB, {0x93, 0xC0, 0xF7, 0x8F, 0x62, 0xD1, 0x72, 0xE2}};
// Each id here is compared with typeOf of a child in readMesh or readMaterial. A child of any type
// not listed in those branches is skipped.
const GUID kSkinWeights = {0x6F0D123B, 0xBAD2, 0x4167, {0xA0, 0xD0, 0x80, 0x22, 0x4F, 0x25, 0xFA, 0xBB}};
const GUID kEffectInstance = {0xE331F7E4, 0x0559, 0x4CC2, {0x8E, 0x99, 0x1C, 0xEC, 0x16, 0x57, 0x92, 0x8F}};
const GUID kEffectParamFloats = {0x3014B9A0, 0x62F5, 0x478C, {0x9B, 0x86, 0xE4, 0xAC, 0x9F, 0x4E, 0x41, 0x8B}};
const GUID kEffectParamString = {0x1DBC4C88, 0x94C1, 0x46EE, {0x90, 0x76, 0x2C, 0x28, 0x81, 0x8C, 0x94, 0x81}};
const GUID kEffectParamDWord = {0xE13963BC, 0xAE51, 0x4C5D, {0xB0, 0x0F, 0xCF, 0xA3, 0xA9, 0xD9, 0x7C, 0xE5}};

// Data that does not fit its template.
struct BadData : std::runtime_error {
    // Reader throws this on any overrun or implausible count. readData catches it to retry with
    // the other float size. loadFile and loadObject turn an escaping one into D3DXFERR_PARSEERROR.
    BadData() : std::runtime_error("mesh data does not fit its template") {}
};

// An object's data in its template's binary layout. Floats are 4 or 8 bytes
// after the file; the data of one object tells which, as only one of the two
// reads it exactly.
class Reader {
public:
    // p_ moves forward and left_ counts down as take consumes bytes. A floatSize of 8 reads
    // doubles; any other value reads 4-byte floats.
    Reader(BYTE const * data, size_t size, unsigned floatSize) : p_(data), left_(size), floatSize_(floatSize) {}

    DWORD dword() {
        DWORD v;
        take(&v, 4);
        return v;
    }
    WORD word() {
        WORD v;
        take(&v, 2);
        return v;
    }
    // An 8-byte value is narrowed to float, so every caller gets floats whatever the file holds.
    float real() {
        if (floatSize_ == 8) {
            double d;
            take(&d, 8);
            return static_cast<float>(d);
        }
        float f;
        take(&f, 4);
        return f;
    }
    // The object data holds a pointer to the characters, not the characters themselves, so this
    // takes pointer-sized bytes. A null pointer gives an empty string.
    std::string text() {
        char const * s;
        take(&s, sizeof s);
        return s ? std::string(s) : std::string();
    }
    // A count of items of at least `itemBytes` bytes each that the rest can hold.
    DWORD count(size_t itemBytes) {
        DWORD n = dword();
        // This rejects a count the remaining bytes cannot hold, before callers size vectors from
        // it. For example, with 12-byte items and 30 bytes left at most 2 are allowed. An
        // itemBytes of 0 skips the check.
        if (itemBytes && n > left_ / itemBytes) throw BadData();
        return n;
    }
    unsigned floatSize() const { return floatSize_; }
    bool done() const { return left_ == 0; }

private:
    // Every read goes through here. The size is checked before copying, so nothing is consumed
    // when too few bytes remain.
    void take(void * out, size_t n) {
        if (n > left_) throw BadData();
        std::memcpy(out, p_, n);
        p_ += n;
        left_ -= n;
    }
    BYTE const * p_;
    size_t left_;
    unsigned floatSize_;
};

// Reads an object with `read`, first as 4-byte floats, then as 8-byte ones.
template <class Result, class Read>
Result readData(ID3DXFileData * data, Read read) {
    // A pass is accepted only if it consumes all bytes exactly. Example: an object of one dword
    // and three doubles is 28 bytes. The 4-byte pass takes 16 and leaves 12, so done() is false
    // and the 8-byte pass reads it.
    SIZE_T size = 0;
    LPCVOID bytes = nullptr;
    // A failed lock throws at once, with no second pass.
    if (FAILED(data->Lock(&size, &bytes))) throw BadData();
    // This unlocks on every exit, including the final throw and exceptions other than BadData
    // (such as bad_alloc) that pass out of read.
    struct Unlock {
        ID3DXFileData * data;
        ~Unlock() { data->Unlock(); }
    } unlock{data};
    for (unsigned floatSize : {4u, 8u}) {
        try {
            Reader reader(static_cast<BYTE const *>(bytes), size, floatSize);
            // A fresh Reader starts each pass at the first byte. A BadData from the 4-byte pass is
            // swallowed so the 8-byte pass still runs.
            Result result = read(reader);
            if (reader.done()) return result;
        } catch (BadData const &) {
        }
    }
    // Neither float size fits the data exactly.
    throw BadData();
}

// The HRESULT of GetType is ignored. type starts value-initialised, so it is never returned
// uninitialised.
GUID typeOf(ID3DXFileData * data) {
    GUID type{};
    data->GetType(&type);
    return type;
}

// The children of an object, each released when the list goes.
class Children {
public:
    // A failed GetChildren leaves the list empty. A child that fails to load is left out, so
    // positions in the list can differ from the parent's child indices.
    explicit Children(ID3DXFileData * parent) {
        SIZE_T count = 0;
        if (FAILED(parent->GetChildren(&count))) return;
        for (SIZE_T i = 0; i < count; ++i) {
            ID3DXFileData * child = nullptr;
            if (SUCCEEDED(parent->GetChild(i, &child)) && child) list_.push_back(child);
        }
    }
    // This releases each reference GetChild gave. Copying is deleted so no child is released
    // twice.
    ~Children() {
        for (auto * child : list_) child->Release();
    }
    Children(Children const &) = delete;
    Children & operator=(Children const &) = delete;
    std::vector<ID3DXFileData *>::const_iterator begin() const { return list_.begin(); }
    std::vector<ID3DXFileData *>::const_iterator end() const { return list_.end(); }

private:
    std::vector<ID3DXFileData *> list_;
};

// value holds the raw bytes that effectBuffer points pValue at: 4 bytes per float, the string with
// its terminating zero, or one DWORD.
struct EffectDefault {
    std::string name;
    D3DXEFFECTDEFAULTTYPE type;
    std::vector<BYTE> value;
};

// hasTexture and hasEffect tell materialBuffer and effectBuffer whether to point at a name. An
// empty name read from the file still counts as given.
struct Material {
    D3DMATERIAL9 colours{};
    std::string texture;
    bool hasTexture = false;
    std::string effect;
    bool hasEffect = false;
    std::vector<EffectDefault> defaults;
};

// weights runs parallel to vertices, one weight per listed vertex.
struct Bone {
    std::string name;
    std::vector<DWORD> vertices;   // file vertex numbers (after merging)
    std::vector<float> weights;
    D3DXMATRIX offset;
};

// One triangle corner: an index into MeshData::positions and one into MeshData::normals.
struct Corner {
    DWORD position;
    DWORD normal;   // kNoNormal when the part has none
};

const DWORD kNoNormal = 0xFFFFFFFF;

// Everything read, parts of a file one after the other.
struct MeshData {
    // Each part's positions are appended here. Indices in corners and bones are absolute into this
    // list, already shifted by the part's base.
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR2> texCoords;   // one per position once any part has them
    std::vector<D3DXVECTOR3> normals;
    std::vector<Corner> corners;          // three per triangle
    // One material index per triangle, already offset into materials.
    std::vector<DWORD> triangleMaterial;
    std::vector<Material> materials;
    std::vector<Bone> bones;
    // Set once any part has normals. Corners of parts without normals keep kNoNormal, and build
    // leaves their normal bytes zero.
    bool hasNormals = false;
    bool hasTexCoords = false;
    bool skinned = false;
};

// Only Diffuse is set. Ambient, specular, emissive and Power stay zero from the value-initialised
// D3DMATERIAL9.
Material defaultMaterial() {
    Material m;
    m.colours.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    return m;
}

// The layout read is diffuse RGBA, power, specular RGB, emissive RGB. Specular and emissive alpha
// are fixed at 1, and ambient is left zero.
Material readMaterial(ID3DXFileData * data) {
    Material m = readData<Material>(data, [](Reader & r) {
        Material result;
        D3DMATERIAL9 & c = result.colours;
        // A braced initialiser list evaluates its items left to right, so the four reals fill r,
        // g, b and a in file order.
        c.Diffuse = {r.real(), r.real(), r.real(), r.real()};
        c.Power = r.real();
        c.Specular = {r.real(), r.real(), r.real(), 1.0f};
        c.Emissive = {r.real(), r.real(), r.real(), 1.0f};
        return result;
    });
    // Only texture file name and effect instance children are read. A later texture child replaces
    // an earlier one.
    for (ID3DXFileData * child : Children(data)) {
        GUID type = typeOf(child);
        if (type == TID_D3DRMTextureFilename) {
            m.texture = readData<std::string>(child, [](Reader & r) { return r.text(); });
            m.hasTexture = true;
        } else if (type == kEffectInstance) {
            m.effect = readData<std::string>(child, [](Reader & r) {
                std::string name = r.text();
                return name;
            });
            m.hasEffect = true;
            // Each parameter child becomes one EffectDefault, in child order. Parameters of other
            // types are skipped.
            for (ID3DXFileData * param : Children(child)) {
                GUID kind = typeOf(param);
                if (kind == kEffectParamFloats) {
                    m.defaults.push_back(readData<EffectDefault>(param, [](Reader & r) {
                        EffectDefault d{r.text(), D3DXEDT_FLOATS, {}};
                        // Each value is stored as a 4-byte float whatever the file's float size.
                        // For example, two doubles become 8 bytes in value.
                        DWORD n = r.count(r.floatSize());
                        for (DWORD i = 0; i < n; ++i) {
                            float f = r.real();
                            BYTE const * b = reinterpret_cast<BYTE const *>(&f);
                            d.value.insert(d.value.end(), b, b + 4);
                        }
                        return d;
                    }));
                } else if (kind == kEffectParamString) {
                    m.defaults.push_back(readData<EffectDefault>(param, [](Reader & r) {
                        EffectDefault d{r.text(), D3DXEDT_STRING, {}};
                        std::string value = r.text();
                        // The characters are copied and then a zero is appended, so pValue will
                        // point at a terminated string.
                        d.value.assign(value.begin(), value.end());
                        d.value.push_back(0);
                        return d;
                    }));
                } else if (kind == kEffectParamDWord) {
                    m.defaults.push_back(readData<EffectDefault>(param, [](Reader & r) {
                        EffectDefault d{r.text(), D3DXEDT_DWORD, {}};
                        // The DWORD's own 4 bytes are copied as the value.
                        DWORD value = r.dword();
                        BYTE const * b = reinterpret_cast<BYTE const *>(&value);
                        d.value.assign(b, b + 4);
                        return d;
                    }));
                }
            }
        }
    }
    return m;
}

// Each inner list holds the position indices of one polygon's corners, in file order.
typedef std::vector<std::vector<DWORD>> Polygons;

// Each polygon is a count followed by that many indices. Both counts are bounded by the remaining
// bytes at 4 bytes per item, so a corrupt count throws before a huge resize.
Polygons readPolygons(Reader & r) {
    DWORD count = r.count(4);
    Polygons polygons(count);
    for (auto & polygon : polygons) {
        DWORD n = r.count(4);
        polygon.resize(n);
        for (DWORD & index : polygon) index = r.dword();
    }
    return polygons;
}

// Adds one Mesh object, its positions moved by `world`.
void readMesh(ID3DXFileData * object, D3DXMATRIX const & world, MeshData & out) {
    struct Shape {
        std::vector<D3DXVECTOR3> positions;
        Polygons polygons;
    };
    // The Mesh object's own data is a position list followed by the polygon list. Children are
    // read separately below.
    Shape shape = readData<Shape>(object, [](Reader & r) {
        Shape s;
        // Each position needs three reals, so a file of doubles bounds the count at 24 bytes per
        // item.
        DWORD n = r.count(3 * r.floatSize());
        s.positions.resize(n);
        for (auto & p : s.positions) p = D3DXVECTOR3{r.real(), r.real(), r.real()};
        s.polygons = readPolygons(r);
        return s;
    });
    // base is the offset of this part's first position in out. Corner and bone indices are shifted
    // by it so parts stay apart.
    DWORD base = static_cast<DWORD>(out.positions.size());
    DWORD count = static_cast<DWORD>(shape.positions.size());
    // Every polygon index is checked against this part's position count here, so later lookups
    // into the positions need no further checks.
    for (auto const & polygon : shape.polygons)
        for (DWORD index : polygon)
            if (index >= count) throw BadData();

    // These collect what this part's children give. They reach out only after all children were
    // read.
    std::vector<D3DXVECTOR3> normals;
    Polygons normalPolygons;
    bool hasNormals = false;
    std::vector<D3DXVECTOR2> texCoords;
    std::vector<DWORD> faceMaterials;
    std::vector<Material> materials;
    bool hasMaterials = false;
    for (ID3DXFileData * child : Children(object)) {
        GUID type = typeOf(child);
        if (type == TID_D3DRMMeshNormals) {
            struct Normals {
                std::vector<D3DXVECTOR3> list;
                Polygons polygons;
            };
            Normals n = readData<Normals>(child, [](Reader & r) {
                Normals result;
                result.list.resize(r.count(3 * r.floatSize()));
                for (auto & v : result.list) v = D3DXVECTOR3{r.real(), r.real(), r.real()};
                result.polygons = readPolygons(r);
                return result;
            });
            // Each face's normals go corner for corner with its positions.
            if (n.polygons.size() != shape.polygons.size()) throw BadData();
            // Each normal index is checked against the normal list, so the lookup
            // normalPolygons[f][corner] below stays in range.
            for (size_t f = 0; f < n.polygons.size(); ++f) {
                if (n.polygons[f].size() != shape.polygons[f].size()) throw BadData();
                for (DWORD index : n.polygons[f])
                    if (index >= n.list.size()) throw BadData();
            }
            // A later normals child replaces an earlier one.
            normals = std::move(n.list);
            normalPolygons = std::move(n.polygons);
            hasNormals = true;
        } else if (type == TID_D3DRMMeshTextureCoords) {
            texCoords = readData<std::vector<D3DXVECTOR2>>(child, [](Reader & r) {
                std::vector<D3DXVECTOR2> list(r.count(2 * r.floatSize()));
                for (auto & uv : list) uv = D3DXVECTOR2{r.real(), r.real()};
                return list;
            });
            // There must be exactly one pair per position; for example, 8 positions require
            // exactly 8 pairs.
            if (texCoords.size() != count) throw BadData();
        } else if (type == TID_D3DRMMeshMaterialList) {
            // declared is captured by reference and each pass overwrites it, so it holds the value
            // from the pass whose list is returned.
            DWORD declared = 0;
            faceMaterials = readData<std::vector<DWORD>>(child, [&](Reader & r) {
                declared = r.dword();
                std::vector<DWORD> list(r.count(4));
                for (DWORD & m : list) m = r.dword();
                return list;
            });
            // Only Material children are taken, in child order. Their positions in this list are
            // the numbers faceMaterials refers to.
            for (ID3DXFileData * material : Children(child))
                if (typeOf(material) == TID_D3DRMMaterial) materials.push_back(readMaterial(material));
            // Materials named but not given are plain white.
            if (declared > 0x10000) throw BadData();
            while (materials.size() < declared) materials.push_back(defaultMaterial());
            // Even when declared is 0 and no material child exists there is one material, so face
            // index 0 is always valid.
            if (materials.empty()) materials.push_back(defaultMaterial());
            // Every face's material must exist after the padding above.
            for (DWORD m : faceMaterials)
                if (m >= materials.size()) throw BadData();
            hasMaterials = true;
        } else if (type == kSkinMeshHeader) {
            // The header alone marks the mesh skinned but adds no bone.
            out.skinned = true;
        } else if (type == kSkinWeights) {
            // The layout is name, count, vertex list, weight list, then a 4x4 offset matrix row by
            // row. Each item needs one dword and one real, hence 4 + floatSize bytes.
            Bone bone = readData<Bone>(child, [&](Reader & r) {
                Bone b;
                b.name = r.text();
                DWORD n = r.count(4 + r.floatSize());
                b.vertices.resize(n);
                b.weights.resize(n);
                for (DWORD & v : b.vertices) v = r.dword();
                for (float & w : b.weights) w = r.real();
                for (int i = 0; i < 16; ++i) b.offset.m[i / 4][i % 4] = r.real();
                return b;
            });
            // Bone vertices refer to file positions, not to the split vertices. build maps them to
            // every vertex made from each one.
            for (DWORD & v : bone.vertices) {
                if (v >= count) throw BadData();
                v += base;
            }
            out.bones.push_back(std::move(bone));
            out.skinned = true;
        }
    }
    // Without a material list there is one white material, and every face of this part uses it.
    if (!hasMaterials) materials.push_back(defaultMaterial());

    // Normals move with the frame's rotation and scale, not its translation.
    D3DXMATRIX normalMatrix = world;
    normalMatrix._41 = normalMatrix._42 = normalMatrix._43 = 0;
    // TransformCoord applies the full matrix, translation included, and divides by w.
    for (auto const & p : shape.positions) {
        D3DXVECTOR3 moved;
        D3DXVec3TransformCoord(&moved, &p, &world);
        out.positions.push_back(moved);
    }
    // Once any part has texture coordinates, earlier parts get zeros and later parts without them
    // get zeros. Example: a part of 4 positions without coordinates, then one of 3 with them,
    // gives 4 zero pairs followed by 3 read pairs.
    if (!texCoords.empty() || out.hasTexCoords) {
        out.texCoords.resize(base, D3DXVECTOR2(0, 0));
        if (texCoords.empty()) texCoords.assign(count, D3DXVECTOR2(0, 0));
        out.texCoords.insert(out.texCoords.end(), texCoords.begin(), texCoords.end());
        out.hasTexCoords = true;
    }
    // This part's normal indices are shifted by normalBase, the count of normals from earlier
    // parts.
    DWORD normalBase = static_cast<DWORD>(out.normals.size());
    for (auto const & n : normals) {
        D3DXVECTOR3 moved;
        D3DXVec3TransformNormal(&moved, &n, &normalMatrix);
        // The length is renormalised after transforming, since a scaled frame changes it.
        D3DXVec3Normalize(&moved, &moved);
        out.normals.push_back(moved);
    }
    out.hasNormals = out.hasNormals || hasNormals;

    // This part's material numbers are shifted by materialBase so they index the combined list.
    DWORD materialBase = static_cast<DWORD>(out.materials.size());
    out.materials.insert(out.materials.end(), materials.begin(), materials.end());
    for (size_t f = 0; f < shape.polygons.size(); ++f) {
        auto const & polygon = shape.polygons[f];
        // Faces past the list take its last material.
        DWORD material = faceMaterials.empty() ? 0 : faceMaterials[std::min(f, faceMaterials.size() - 1)];
        // Each polygon is split into a fan: n corners give n - 2 triangles (0, k-1, k). A quad
        // 0,1,2,3 gives (0,1,2) and (0,2,3). Polygons with fewer than three corners add nothing.
        for (size_t k = 2; k < polygon.size(); ++k) {
            for (size_t corner : {size_t(0), k - 1, k}) {
                // A face's normal polygon lines up corner for corner with its position polygon, as
                // checked above.
                DWORD normal = hasNormals ? normalBase + normalPolygons[f][corner] : kNoNormal;
                out.corners.push_back({base + polygon[corner], normal});
            }
            out.triangleMaterial.push_back(materialBase + material);
        }
    }
}

// Every mesh under an object, frames' matrices applied.
void collect(ID3DXFileData * object, D3DXMATRIX const & parent, MeshData & out) {
    // Mesh objects are read with the matrix so far and Frame objects are descended into. Every
    // other type is ignored.
    GUID type = typeOf(object);
    if (type == TID_D3DRMMesh) {
        readMesh(object, parent, out);
        return;
    }
    if (type != TID_D3DRMFrame) return;
    D3DXMATRIX world = parent;
    Children children(object);
    // Every transform child sets world to local * parent, so with several the last one wins.
    // Matrices are read before any child mesh, so one listed after a mesh still applies to it.
    for (ID3DXFileData * child : children) {
        if (typeOf(child) != TID_D3DRMFrameTransformMatrix) continue;
        D3DXMATRIX local = readData<D3DXMATRIX>(child, [](Reader & r) {
            D3DXMATRIX m;
            for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = r.real();
            return m;
        });
        // D3DX multiplies row vectors, so local * parent applies the frame's own matrix first and
        // then its parent's.
        world = local * parent;
    }
    // Child objects that are references are not followed.
    for (ID3DXFileData * child : children)
        if (!child->IsReference()) collect(child, world, out);
}

// Lays out blocks of bytes and pointers between them, then copies them into one buffer.
class Packer {
public:
    // Each block starts at an 8-byte boundary; for example, after 13 bytes the next starts at 16.
    // An offset is returned rather than a pointer because bytes_ may reallocate.
    size_t add(void const * data, size_t size) {
        size_t at = (bytes_.size() + 7) & ~size_t(7);
        bytes_.resize(at + size);
        if (size) std::memcpy(bytes_.data() + at, data, size);
        return at;
    }
    // The text is stored with its terminating zero.
    size_t addText(std::string const & text) { return add(text.c_str(), text.size() + 1); }
    // The pointer at byte `field` will point at byte `target` of the buffer.
    void point(size_t field, size_t target) { pointers_.push_back({field, target}); }
    BYTE * at(size_t offset) { return bytes_.data() + offset; }

    // Pointers can only be patched after the bytes are copied into the final buffer, since only
    // then are their addresses known. Null is returned when no buffer could be made.
    ID3DXBuffer * finish() {
        ID3DXBuffer * buffer = bufferOf(bytes_.data(), bytes_.size());
        if (!buffer) return nullptr;
        BYTE * base = static_cast<BYTE *>(buffer->GetBufferPointer());
        for (auto const & p : pointers_) {
            void * target = base + p.second;
            std::memcpy(base + p.first, &target, sizeof target);
        }
        return buffer;
    }

private:
    std::vector<BYTE> bytes_;
    std::vector<std::pair<size_t, size_t>> pointers_;
};

// The D3DXMATERIAL table comes first, then the texture names. Materials without a texture keep a
// null pTextureFilename.
ID3DXBuffer * materialBuffer(std::vector<Material> const & materials) {
    Packer packer;
    std::vector<D3DXMATERIAL> entries(materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
        entries[i].MatD3D = materials[i].colours;
        entries[i].pTextureFilename = nullptr;
    }
    size_t table = packer.add(entries.data(), entries.size() * sizeof(D3DXMATERIAL));
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i].hasTexture)
            packer.point(table + i * sizeof(D3DXMATERIAL) + offsetof(D3DXMATERIAL, pTextureFilename),
                         packer.addText(materials[i].texture));
    return packer.finish();
}

// There is one D3DXEFFECTINSTANCE per material. NumDefaults is filled at once, and the file name
// and defaults pointers are patched in finish.
ID3DXBuffer * effectBuffer(std::vector<Material> const & materials) {
    Packer packer;
    std::vector<D3DXEFFECTINSTANCE> entries(materials.size());
    for (size_t i = 0; i < materials.size(); ++i)
        entries[i] = D3DXEFFECTINSTANCE{nullptr, static_cast<DWORD>(materials[i].defaults.size()), nullptr};
    size_t table = packer.add(entries.data(), entries.size() * sizeof(D3DXEFFECTINSTANCE));
    for (size_t i = 0; i < materials.size(); ++i) {
        Material const & m = materials[i];
        size_t entry = table + i * sizeof(D3DXEFFECTINSTANCE);
        if (m.hasEffect) packer.point(entry + offsetof(D3DXEFFECTINSTANCE, pEffectFilename), packer.addText(m.effect));
        if (m.defaults.empty()) continue;
        // Each material's defaults form their own array. Each entry's name and value are separate
        // blocks, pointed to from that entry.
        std::vector<D3DXEFFECTDEFAULT> defaults(m.defaults.size());
        for (size_t d = 0; d < defaults.size(); ++d)
            defaults[d] = D3DXEFFECTDEFAULT{nullptr, m.defaults[d].type, static_cast<DWORD>(m.defaults[d].value.size()),
                                            nullptr};
        size_t list = packer.add(defaults.data(), defaults.size() * sizeof(D3DXEFFECTDEFAULT));
        packer.point(entry + offsetof(D3DXEFFECTINSTANCE, pDefaults), list);
        for (size_t d = 0; d < defaults.size(); ++d) {
            size_t field = list + d * sizeof(D3DXEFFECTDEFAULT);
            packer.point(field + offsetof(D3DXEFFECTDEFAULT, pParamName), packer.addText(m.defaults[d].name));
            packer.point(field + offsetof(D3DXEFFECTDEFAULT, pValue),
                         packer.add(m.defaults[d].value.data(), m.defaults[d].value.size()));
        }
    }
    return packer.finish();
}

// These are the caller's out-parameters. A null pointer means the output is not wanted; mesh is
// required.
struct Outputs {
    LPD3DXBUFFER * adjacency;
    LPD3DXBUFFER * materials;
    LPD3DXBUFFER * effectInstances;
    DWORD * numMaterials;
    LPD3DXSKININFO * skinInfo;
    LPD3DXMESH * mesh;

    // Every requested output is cleared first, so a failure leaves no stale value in it.
    void clear() const {
        for (LPD3DXBUFFER * b : {adjacency, materials, effectInstances})
            if (b) *b = nullptr;
        if (numMaterials) *numMaterials = 0;
        if (skinInfo) *skinInfo = nullptr;
        if (mesh) *mesh = nullptr;
    }
};

// The normal of a corner as bits, so that equal normals compare equal and
// any value (NaN too) can key a map.
std::array<uint32_t, 3> normalKey(MeshData const & data, DWORD normal) {
    // Corners without a normal get all bits set, so they compare equal to each other.
    std::array<uint32_t, 3> key{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    // This copies the three floats' 12 bytes bit for bit.
    if (normal != kNoNormal) std::memcpy(key.data(), &data.normals[normal], sizeof key);
    return key;
}

// Every file vertex keeps its own index, used or not, so callers can match
// the mesh with the file. A vertex whose corners need different normals gets
// a copy for each further normal, numbered after the file's vertices.
void numberVertices(MeshData const & data, std::vector<Corner> & vertices, std::vector<DWORD> & indices) {
    // Example: 8 file vertices, with vertex 5 used by corners whose normals are A, B, B, A. Vertex
    // 5 takes A, a copy numbered 8 takes B, and the indices are 5, 8, 8, 5.
    DWORD const fileCount = static_cast<DWORD>(data.positions.size());
    vertices.assign(fileCount, Corner{0, kNoNormal});
    for (DWORD v = 0; v < fileCount; ++v) vertices[v].position = v;
    // The first corner to use a file vertex fixes that vertex's normal.
    std::vector<bool> claimed(fileCount, false);
    std::map<std::pair<DWORD, std::array<uint32_t, 3>>, DWORD> copies;
    indices.clear();
    indices.reserve(data.corners.size());
    for (Corner const & c : data.corners) {
        if (!claimed[c.position]) {
            claimed[c.position] = true;
            vertices[c.position].normal = c.normal;
            indices.push_back(c.position);
            continue;
        }
        std::array<uint32_t, 3> const key = normalKey(data, c.normal);
        if (key == normalKey(data, vertices[c.position].normal)) {
            indices.push_back(c.position);
            continue;
        }
        // Copies are keyed by file position and normal bits, so later corners with the same pair
        // reuse one copy.
        auto inserted = copies.insert({{c.position, key}, static_cast<DWORD>(vertices.size())});
        // A copy keeps the corner's position and normal, so the vertex writing below reads the
        // right data.
        if (inserted.second) vertices.push_back(c);
        indices.push_back(inserted.first->second);
    }
}

// Builds the mesh and the outputs from what was read; nothing is handed
// out unless everything was made.
HRESULT build(MeshData const & data, DWORD options, IDirect3DDevice9 * device, Outputs const & out) {
    std::vector<Corner> vertices;
    std::vector<DWORD> indices;
    numberVertices(data, vertices, indices);
    // Components are position, then normal, then one texture coordinate pair. This is the order
    // the copy loop writes.
    DWORD fvf = D3DFVF_XYZ | (data.hasNormals ? D3DFVF_NORMAL : 0) | (data.hasTexCoords ? D3DFVF_TEX1 : 0);
    DWORD count = static_cast<DWORD>(vertices.size());
    DWORD faces = static_cast<DWORD>(data.triangleMaterial.size());
    Mesh * mesh = nullptr;
    // More than 65535 vertices forces 32-bit indices, since a 16-bit index cannot reach vertex
    // 65536.
    HRESULT hr = Mesh::create(device, faces, count, options | (count > 0xFFFF ? D3DXMESH_32BIT : 0),
                              fvfElements(fvf), &mesh);
    if (FAILED(hr)) return hr;
    // Release on every early return. Each guard's object is set to null once it is handed out.
    struct Release {
        IUnknown * object;
        ~Release() {
            if (object) object->Release();
        }
    };
    Release meshHeld{mesh};

    // Vertex bytes start zeroed, so a vertex without a normal in a mesh that has normals gets a
    // zero normal.
    UINT stride = mesh->GetNumBytesPerVertex();
    std::vector<BYTE> bytes(static_cast<size_t>(count) * stride, 0);
    for (DWORD v = 0; v < count; ++v) {
        BYTE * at = bytes.data() + static_cast<size_t>(v) * stride;
        // The 12 bytes of position come first, then 12 of normal when present, then 8 of texture
        // coordinates.
        std::memcpy(at, &data.positions[vertices[v].position], 12);
        at += 12;
        if (data.hasNormals) {
            if (vertices[v].normal != kNoNormal) std::memcpy(at, &data.normals[vertices[v].normal], 12);
            at += 12;
        }
        if (data.hasTexCoords) std::memcpy(at, &data.texCoords[vertices[v].position], 8);
    }
    hr = mesh->writeVertices(bytes);
    if (SUCCEEDED(hr)) hr = mesh->writeIndices(indices);
    if (FAILED(hr)) return hr;
    // There is one attribute id per triangle, the material number.
    mesh->attributes() = data.triangleMaterial;

    ID3DXBuffer * adjacency = nullptr;
    if (out.adjacency) {
        std::vector<DWORD> neighbours;
        // An epsilon of 0 treats only exactly equal positions as one point, so split copies still
        // join their neighbours.
        hr = mesh->adjacency(0.0f, neighbours);
        if (FAILED(hr)) return hr;
        adjacency = bufferOf(neighbours.data(), neighbours.size() * sizeof(DWORD));
        if (!adjacency) return E_OUTOFMEMORY;
    }
    Release adjacencyHeld{adjacency};
    ID3DXBuffer * materials = out.materials ? materialBuffer(data.materials) : nullptr;
    Release materialsHeld{materials};
    ID3DXBuffer * effects = out.effectInstances ? effectBuffer(data.materials) : nullptr;
    Release effectsHeld{effects};
    // A null buffer here means bufferOf could not make it.
    if ((out.materials && !materials) || (out.effectInstances && !effects)) return E_OUTOFMEMORY;

    ID3DXSkinInfo * skin = nullptr;
    if (out.skinInfo) {
        // Weights follow their file vertex to every vertex made from it.
        std::vector<std::vector<DWORD>> madeFrom(data.positions.size());
        for (DWORD v = 0; v < count; ++v) madeFrom[vertices[v].position].push_back(v);
        // The skin info is sized for all vertices, copies included.
        hr = D3DXCreateSkinInfoFVF(count, fvf, static_cast<DWORD>(data.bones.size()), &skin);
        if (FAILED(hr)) return hr;
        // The loop stops at the first failing call.
        for (DWORD b = 0; b < data.bones.size() && SUCCEEDED(hr); ++b) {
            Bone const & bone = data.bones[b];
            std::vector<DWORD> influenced;
            std::vector<float> weights;
            for (size_t i = 0; i < bone.vertices.size(); ++i)
                for (DWORD v : madeFrom[bone.vertices[i]]) {
                    influenced.push_back(v);
                    weights.push_back(bone.weights[i]);
                }
            hr = skin->SetBoneName(b, bone.name.c_str());
            if (SUCCEEDED(hr)) hr = skin->SetBoneOffsetMatrix(b, &bone.offset);
            if (SUCCEEDED(hr))
                hr = skin->SetBoneInfluence(b, static_cast<DWORD>(influenced.size()), influenced.data(),
                                            weights.data());
        }
        // The skin info is released here on failure; the guards release everything else.
        if (FAILED(hr)) {
            skin->Release();
            return hr;
        }
    }

    // Outputs are handed out only now, after everything was made. The guards are cleared so the
    // handed objects are not released.
    if (out.adjacency) *out.adjacency = adjacency;
    if (out.materials) *out.materials = materials;
    if (out.effectInstances) *out.effectInstances = effects;
    adjacencyHeld.object = materialsHeld.object = effectsHeld.object = nullptr;
    if (out.numMaterials) *out.numMaterials = static_cast<DWORD>(data.materials.size());
    if (out.skinInfo) *out.skinInfo = skin;
    *out.mesh = mesh;
    meshHeld.object = nullptr;
    return D3D_OK;
}

// Reads the meshes of a whole file.
HRESULT loadFile(LPCVOID source, D3DXF_FILELOADOPTIONS where, DWORD options, IDirect3DDevice9 * device,
                 Outputs const & out) {
    // Outputs are cleared before any check, so every failure leaves them null or zero.
    out.clear();
    if (!out.mesh || !device) return D3DERR_INVALIDCALL;
    ID3DXFile * file = nullptr;
    HRESULT hr = D3DXFileCreate(&file);
    if (FAILED(hr)) return hr;
    ID3DXFileEnumObject * objects = nullptr;
    hr = file->CreateEnumObject(source, where, &objects);
    file->Release();
    if (FAILED(hr)) return hr;
    MeshData data;
    try {
        SIZE_T count = 0;
        // The result of GetChildren is ignored. On failure count stays 0, nothing is read and the
        // load ends in D3DXFERR_NOTFOUND.
        objects->GetChildren(&count);
        D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        for (SIZE_T i = 0; i < count; ++i) {
            ID3DXFileData * object = nullptr;
            // A failing child stops the loop but keeps what earlier objects gave.
            if (FAILED(objects->GetChild(i, &object))) break;
            struct Release {
                ID3DXFileData * o;
                ~Release() { o->Release(); }
            } held{object};
            // Every top-level object starts from the identity matrix.
            collect(object, identity, data);
        }
    } catch (BadData const &) {
        hr = D3DXFERR_PARSEERROR;
    } catch (std::bad_alloc const &) {
        hr = E_OUTOFMEMORY;
    }
    objects->Release();
    if (FAILED(hr)) return hr;
    // A file without triangles gives D3DXFERR_NOTFOUND, for example one with only frames, or only
    // polygons of fewer than three corners.
    if (data.corners.empty()) return D3DXFERR_NOTFOUND;
    return build(data, options, device, out);
}

// A single Mesh object is read with the identity matrix, so no frame matrix around it applies.
HRESULT loadObject(ID3DXFileData * object, DWORD options, IDirect3DDevice9 * device, Outputs const & out) {
    out.clear();
    if (!object || !out.mesh || !device) return D3DERR_INVALIDCALL;
    // Only a Mesh object is accepted here; a Frame gives D3DXFERR_BADTYPE.
    if (typeOf(object) != TID_D3DRMMesh) return D3DXFERR_BADTYPE;
    MeshData data;
    try {
        readMesh(object, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), data);
    } catch (BadData const &) {
        return D3DXFERR_PARSEERROR;
    } catch (std::bad_alloc const &) {
        return E_OUTOFMEMORY;
    }
    return build(data, options, device, out);
}

}  // namespace

}  // namespace d3dx9
}  // namespace platform

using platform::d3dx9::Outputs;

HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR filename, DWORD options, LPDIRECT3DDEVICE9 device,
                                  LPD3DXBUFFER * adjacency, LPD3DXBUFFER * materials,
                                  LPD3DXBUFFER * effectInstances, DWORD * numMaterials, LPD3DXMESH * mesh) {
    // The skinInfo output is null, so build makes no skin info for this call.
    Outputs out{adjacency, materials, effectInstances, numMaterials, nullptr, mesh};
    if (!filename) {
        out.clear();
        return D3DERR_INVALIDCALL;
    }
    return platform::d3dx9::loadFile(filename, D3DXF_FILELOAD_FROMFILE, options, device, out);
}

HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD sizeOfMemory, DWORD options,
                                         LPDIRECT3DDEVICE9 device, LPD3DXBUFFER * adjacency,
                                         LPD3DXBUFFER * materials, LPD3DXBUFFER * effectInstances,
                                         DWORD * numMaterials, LPD3DXMESH * mesh) {
    Outputs out{adjacency, materials, effectInstances, numMaterials, nullptr, mesh};
    if (!memory) {
        out.clear();
        return D3DERR_INVALIDCALL;
    }
    // The memory pointer and size are wrapped as the source that D3DXF_FILELOAD_FROMMEMORY
    // expects.
    D3DXF_FILELOADMEMORY source{memory, sizeOfMemory};
    return platform::d3dx9::loadFile(&source, D3DXF_FILELOAD_FROMMEMORY, options, device, out);
}

HRESULT WINAPI D3DXLoadMeshFromXof(LPD3DXFILEDATA meshData, DWORD options, LPDIRECT3DDEVICE9 device,
                                   LPD3DXBUFFER * adjacency, LPD3DXBUFFER * materials,
                                   LPD3DXBUFFER * effectInstances, DWORD * numMaterials, LPD3DXMESH * mesh) {
    // loadObject checks meshData for null and clears the outputs itself.
    return platform::d3dx9::loadObject(meshData, options, device,
                                       Outputs{adjacency, materials, effectInstances, numMaterials, nullptr, mesh});
}

HRESULT WINAPI D3DXLoadSkinMeshFromXof(LPD3DXFILEDATA meshData, DWORD options, LPDIRECT3DDEVICE9 device,
                                       LPD3DXBUFFER * adjacency, LPD3DXBUFFER * materials,
                                       LPD3DXBUFFER * effectInstances, DWORD * numMaterials,
                                       LPD3DXSKININFO * skinInfo, LPD3DXMESH * mesh) {
    Outputs out{adjacency, materials, effectInstances, numMaterials, skinInfo, mesh};
    // Unlike the plain load, a skin info output is required here.
    if (!skinInfo) {
        out.clear();
        return D3DERR_INVALIDCALL;
    }
    return platform::d3dx9::loadObject(meshData, options, device, out);
}
