// Template sets and the standard templates.
#include "d3dx9/xfile/xfile.h"

#include <cstdio>
#include <cstring>

namespace platform {
namespace xfile {

// Open allows any child and Closed allows none. Restricted allows only a child that matches an
// entry: by GUID when the entry carries one, otherwise by name. For example, MeshMaterialList
// lists Material with its GUID, so a child template with that GUID passes whatever its name.
bool Template::allows(Template const & child) const {
    switch (openness) {
    case Openness::Open: return true;
    case Openness::Closed: return false;
    case Openness::Restricted: break;
    }
    for (Restriction const & r : restrictions) {
        // An entry with a GUID never falls back to the name, so a same-named template with another
        // GUID is refused.
        if (r.hasId ? r.id == child.id : r.name == child.name) return true;
    }
    return false;
}

// Packs the 32-bit Data1 and the two 16-bit fields into one 64-bit word and Data4's eight bytes
// into another. It mixes the first word by multiplication and xors in the second, so all sixteen
// bytes feed the hash.
size_t TemplateSet::GuidHash::operator()(GUID const & g) const {
    uint64_t a = 0, b = 0;
    std::memcpy(&b, g.Data4, 8);
    a = (uint64_t(g.Data1) << 32) | (uint64_t(g.Data2) << 16) | g.Data3;
    return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
}

// Both maps hold slots in ordered_, not templates, so a name and a GUID that share a slot always
// return the same shared template.
std::shared_ptr<Template const> TemplateSet::byName(std::string const & name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : ordered_[it->second];
}

// Returns null when no template has that GUID, the same as byName does for a missing name.
std::shared_ptr<Template const> TemplateSet::byId(GUID const & id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : ordered_[it->second];
}

// A template whose name is already present takes that slot; failing that, one whose GUID is
// present takes that slot; otherwise it is appended. A replacement keeps its slot, so ordered_
// stays in order of first registration. For example, adding a Vector with a new GUID reuses
// Vector's slot, drops the old GUID key, and maps both new keys to that slot.
void TemplateSet::add(std::shared_ptr<Template const> const & t) {
    auto named = byName_.find(t->name);
    auto identified = byId_.find(t->id);
    size_t slot;
    if (named != byName_.end()) {
        slot = named->second;
    } else if (identified != byId_.end()) {
        slot = identified->second;
    } else {
        slot = ordered_.size();
        ordered_.push_back(t);
    }
    // A replaced template gives up its other key when the new one does not share it.
    std::shared_ptr<Template const> old = ordered_[slot];
    // old equals t when the same pointer is added twice or the slot was just appended; then there
    // are no keys to erase.
    if (old != t) {
        if (old->name != t->name) byName_.erase(old->name);
        if (old->id != t->id) byId_.erase(old->id);
    }
    // Both keys are written last, so they point at the slot even when one of them is new.
    ordered_[slot] = t;
    byName_[t->name] = slot;
    byId_[t->id] = slot;
}

// Writes the braced form with upper-case hex and Data4 split into 2 and 6 bytes. That makes 38
// characters plus the terminator, which fits buf. resolveReferences uses this text as its key for
// GUID lookups.
std::string guidText(GUID const & id) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(id.Data1), unsigned(id.Data2),
                  unsigned(id.Data3), id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5],
                  id.Data4[6], id.Data4[7]);
    return buf;
}

// The header "xof 0303txt 0032" marks this as uncompressed text with 32-bit floats. Templates
// ending in [...] accept any child, while MeshMaterialList and AnimationSet accept only the
// template they name.
char const * standardTemplateText() {
    // Dependencies first: a template may only use templates declared before it.
    return R"(xof 0303txt 0032
template Header {
 <3D82AB43-62DA-11CF-AB39-0020AF71E433>
 WORD major;
 WORD minor;
 DWORD flags;
}
template Vector {
 <3D82AB5E-62DA-11CF-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}
template Coords2d {
 <F6F23F44-7686-11CF-8F52-0040333594A3>
 FLOAT u;
 FLOAT v;
}
template Matrix4x4 {
 <F6F23F45-7686-11CF-8F52-0040333594A3>
 array FLOAT matrix[16];
}
template ColorRGBA {
 <35FF44E0-6C7C-11CF-8F52-0040333594A3>
 FLOAT red;
 FLOAT green;
 FLOAT blue;
 FLOAT alpha;
}
template ColorRGB {
 <D3E16E81-7835-11CF-8F52-0040333594A3>
 FLOAT red;
 FLOAT green;
 FLOAT blue;
}
template IndexedColor {
 <1630B820-7842-11CF-8F52-0040333594A3>
 DWORD index;
 ColorRGBA indexColor;
}
template Boolean {
 <537DA6A0-CA37-11D0-941C-0080C80CFA7B>
 DWORD truefalse;
}
template Boolean2d {
 <4885AE63-78E8-11CF-8F52-0040333594A3>
 Boolean u;
 Boolean v;
}
template MaterialWrap {
 <4885AE60-78E8-11CF-8F52-0040333594A3>
 Boolean u;
 Boolean v;
}
template TextureFilename {
 <A42790E1-7810-11CF-8F52-0040333594A3>
 STRING filename;
}
template Material {
 <3D82AB4D-62DA-11CF-AB39-0020AF71E433>
 ColorRGBA faceColor;
 FLOAT power;
 ColorRGB specularColor;
 ColorRGB emissiveColor;
 [...]
}
template MeshFace {
 <3D82AB5F-62DA-11CF-AB39-0020AF71E433>
 DWORD nFaceVertexIndices;
 array DWORD faceVertexIndices[nFaceVertexIndices];
}
template MeshFaceWraps {
 <ED1EC5C0-C0A8-11D0-941C-0080C80CFA7B>
 DWORD nFaceWrapValues;
 array Boolean2d faceWrapValues[nFaceWrapValues];
}
template MeshTextureCoords {
 <F6F23F40-7686-11CF-8F52-0040333594A3>
 DWORD nTextureCoords;
 array Coords2d textureCoords[nTextureCoords];
}
template MeshMaterialList {
 <F6F23F42-7686-11CF-8F52-0040333594A3>
 DWORD nMaterials;
 DWORD nFaceIndexes;
 array DWORD faceIndexes[nFaceIndexes];
 [Material <3D82AB4D-62DA-11CF-AB39-0020AF71E433>]
}
template MeshNormals {
 <F6F23F43-7686-11CF-8F52-0040333594A3>
 DWORD nNormals;
 array Vector normals[nNormals];
 DWORD nFaceNormals;
 array MeshFace faceNormals[nFaceNormals];
}
template MeshVertexColors {
 <1630B821-7842-11CF-8F52-0040333594A3>
 DWORD nVertexColors;
 array IndexedColor vertexColors[nVertexColors];
}
template Mesh {
 <3D82AB44-62DA-11CF-AB39-0020AF71E433>
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nFaces;
 array MeshFace faces[nFaces];
 [...]
}
template FrameTransformMatrix {
 <F6F23F41-7686-11CF-8F52-0040333594A3>
 Matrix4x4 frameMatrix;
}
template Frame {
 <3D82AB46-62DA-11CF-AB39-0020AF71E433>
 [...]
}
template FloatKeys {
 <10DD46A9-775B-11CF-8F52-0040333594A3>
 DWORD nValues;
 array FLOAT values[nValues];
}
template TimedFloatKeys {
 <F406B180-7B3B-11CF-8F52-0040333594A3>
 DWORD time;
 FloatKeys tfkeys;
}
template AnimationKey {
 <10DD46A8-775B-11CF-8F52-0040333594A3>
 DWORD keyType;
 DWORD nKeys;
 array TimedFloatKeys keys[nKeys];
}
template AnimationOptions {
 <E2BF56C0-840F-11CF-8F52-0040333594A3>
 DWORD openclosed;
 DWORD positionquality;
}
template Animation {
 <3D82AB4F-62DA-11CF-AB39-0020AF71E433>
 [...]
}
template AnimationSet {
 <3D82AB50-62DA-11CF-AB39-0020AF71E433>
 [Animation <3D82AB4F-62DA-11CF-AB39-0020AF71E433>]
}
template Guid {
 <A42790E0-7810-11CF-8F52-0040333594A3>
 DWORD data1;
 WORD data2;
 WORD data3;
 array UCHAR data4[8];
}
template XSkinMeshHeader {
 <3CF169CE-FF7C-44AB-93C0-F78F62D172E2>
 WORD nMaxSkinWeightsPerVertex;
 WORD nMaxSkinWeightsPerFace;
 WORD nBones;
}
template VertexDuplicationIndices {
 <B8D65549-D7C9-4995-89CF-53A9A8B031E3>
 DWORD nIndices;
 DWORD nOriginalVertices;
 array DWORD indices[nIndices];
}
template FaceAdjacency {
 <A64C844A-E282-4756-8B80-250CDE04398C>
 DWORD nIndices;
 array DWORD indices[nIndices];
}
template SkinWeights {
 <6F0D123B-BAD2-4167-A0D0-80224F25FABB>
 STRING transformNodeName;
 DWORD nWeights;
 array DWORD vertexIndices[nWeights];
 array FLOAT weights[nWeights];
 Matrix4x4 matrixOffset;
}
template FVFData {
 <B6E70A0E-8EF9-4E83-94AD-ECC8B0C04897>
 DWORD dwFVF;
 DWORD nDWords;
 array DWORD data[nDWords];
}
template VertexElement {
 <F752461C-1E23-48F6-B9F8-8350850F336F>
 DWORD Type;
 DWORD Method;
 DWORD Usage;
 DWORD UsageIndex;
}
template DeclData {
 <BF22E553-292C-4781-9FEA-62BD554BDD93>
 DWORD nElements;
 array VertexElement Elements[nElements];
 DWORD nDWords;
 array DWORD data[nDWords];
}
template EffectFloats {
 <F1CFE2B3-0DE3-4E28-AFA1-155A750A282D>
 DWORD nFloats;
 array FLOAT Floats[nFloats];
}
template EffectString {
 <D55B097E-BDB6-4C52-B03D-6051C89D0E42>
 STRING Value;
}
template EffectDWord {
 <622C0ED0-956E-4DA9-908A-2AF94F3CE716>
 DWORD Value;
}
template EffectParamFloats {
 <3014B9A0-62F5-478C-9B86-E4AC9F4E418B>
 STRING ParamName;
 DWORD nFloats;
 array FLOAT Floats[nFloats];
}
template EffectParamString {
 <1DBC4C88-94C1-46EE-9076-2C28818C9481>
 STRING ParamName;
 STRING Value;
}
template EffectParamDWord {
 <E13963BC-AE51-4C5D-B00F-CFA3A9D97CE5>
 STRING ParamName;
 DWORD Value;
}
template EffectInstance {
 <E331F7E4-0559-4CC2-8E99-1CEC1657928F>
 STRING EffectFilename;
 [...]
}
template AnimTicksPerSecond {
 <9E415A43-7BA6-4A73-8743-B73D47E88476>
 DWORD AnimTicksPerSecond;
}
template CompressedAnimationSet {
 <7F9B00B3-F125-4890-876E-1C42BF697C4D>
 DWORD CompressedBlockSize;
 FLOAT TicksPerSec;
 DWORD PlaybackType;
 DWORD BufferLength;
 array DWORD CompressedData[BufferLength];
}
template Patch {
 <A3EB5D44-FC22-429D-9AFB-3221CB9719A6>
 DWORD nControlIndices;
 array DWORD controlIndices[nControlIndices];
}
template PatchMesh {
 <D02C95CC-EDBA-4305-9B5D-1820D7704BBF>
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nPatches;
 array Patch patches[nPatches];
 [...]
}
template PatchMesh9 {
 <B9EC94E1-B9A6-4251-BA18-94893F02C0EA>
 DWORD Type;
 DWORD Degree;
 DWORD Basis;
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nPatches;
 array Patch patches[nPatches];
 [...]
}
template PMAttributeRange {
 <917E0427-C61E-4A14-9C64-AFE65F9E9844>
 DWORD iFaceOffset;
 DWORD nFacesMin;
 DWORD nFacesMax;
 DWORD iVertexOffset;
 DWORD nVerticesMin;
 DWORD nVerticesMax;
}
template PMVSplitRecord {
 <574CCC14-F0B3-4333-822D-93E8A8A08E4C>
 DWORD iFaceCLW;
 DWORD iVlrOffset;
 DWORD iCode;
}
template PMInfo {
 <B6C3E656-EC8B-4B92-9B62-681659522947>
 DWORD nAttributes;
 array PMAttributeRange attributeRanges[nAttributes];
 DWORD nMaxValence;
 DWORD nMinLogicalVertices;
 DWORD nMaxLogicalVertices;
 DWORD nVSplits;
 array PMVSplitRecord splitRecords[nVSplits];
 DWORD nAttributeMispredicts;
 array DWORD attributeMispredicts[nAttributeMispredicts];
}
)";
}

// The set is built once, on the first call. C++ guards a local static so that concurrent first
// calls build it only once. If registerTemplates throws, initialisation is left unfinished and the
// next call tries again.
TemplateSet const & standardTemplates() {
    static TemplateSet const set = [] {
        TemplateSet s;
        char const * text = standardTemplateText();
        // Parsing against s itself lets each standard template use the ones declared above it.
        registerTemplates(text, std::strlen(text), s);
        return s;
    }();
    return set;
}

}  // namespace xfile
}  // namespace platform
