// Builds meshes from arbitrary bytes as an X file: the whole-file mesh with
// its materials and effect instances, sorted as the mesh cache sorts it;
// then every mesh object of the file through the skin builder, and skinned
// ones on to the blended mesh of the boned characters. Load failures are
// fine; crashes, hangs and reads out of bounds are not.
#include <d3dx9.h>
#include <rmxfguid.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/headless_device.h"

namespace {

// Releases the object when there is one and nulls the pointer, so a pointer that was never filled
// or was already released is passed over.
template <class T>
void release(T *& object) {
    if (object) object->Release();
    object = nullptr;
}

// Touches every byte a name pointer of a buffer reaches.
void readName(char const * name) {
    if (name) {
        volatile std::size_t n = std::strlen(name);
        (void)n;
    }
}

// Both buffers must exist and hold at least count entries; for example, count 3 needs 3 *
// sizeof(D3DXMATERIAL) bytes in materials. Then every texture, effect and parameter name and every
// byte of every default value is read.
void checkMaterials(ID3DXBuffer * materials, ID3DXBuffer * effects, DWORD count) {
    if (!materials || !effects) std::abort();
    if (materials->GetBufferSize() < count * sizeof(D3DXMATERIAL)) std::abort();
    if (effects->GetBufferSize() < count * sizeof(D3DXEFFECTINSTANCE)) std::abort();
    auto const * m = static_cast<D3DXMATERIAL const *>(materials->GetBufferPointer());
    auto const * e = static_cast<D3DXEFFECTINSTANCE const *>(effects->GetBufferPointer());
    for (DWORD i = 0; i < count; ++i) {
        readName(m[i].pTextureFilename);
        readName(e[i].pEffectFilename);
        for (DWORD d = 0; d < e[i].NumDefaults; ++d) {
            readName(e[i].pDefaults[d].pParamName);
            volatile unsigned char sink = 0;
            for (DWORD b = 0; b < e[i].pDefaults[d].NumBytes; ++b)
                sink = sink + static_cast<unsigned char const *>(e[i].pDefaults[d].pValue)[b];
        }
    }
}

// Loads the bytes as one mesh. On success, the adjacency buffer must hold exactly three DWORDs per
// face before OptimizeInplace reads it for the attribute sort and the vertex cache reorder.
void wholeFile(std::uint8_t const * data, std::size_t size) {
    ID3DXBuffer * adjacency = nullptr;
    ID3DXBuffer * materials = nullptr;
    ID3DXBuffer * effects = nullptr;
    DWORD count = 0;
    ID3DXMesh * mesh = nullptr;
    if (SUCCEEDED(D3DXLoadMeshFromXInMemory(data, static_cast<DWORD>(size), D3DXMESH_MANAGED, headlessDevice(),
                                            &adjacency, &materials, &effects, &count, &mesh))) {
        checkMaterials(materials, effects, count);
        if (adjacency->GetBufferSize() != mesh->GetNumFaces() * 3 * sizeof(DWORD)) std::abort();
        mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                              static_cast<DWORD const *>(adjacency->GetBufferPointer()), nullptr, nullptr, nullptr);
    }
    release(adjacency);
    release(materials);
    release(effects);
    release(mesh);
}

// Loads one mesh object together with its skin info. Each bone's influences must name only
// vertices of the loaded mesh, and a mesh with any bones is then converted to an indexed blended
// mesh with a palette of 24 matrices.
void skinned(ID3DXFileData * object) {
    ID3DXBuffer * adjacency = nullptr;
    ID3DXBuffer * materials = nullptr;
    ID3DXBuffer * effects = nullptr;
    DWORD count = 0;
    ID3DXSkinInfo * skin = nullptr;
    ID3DXMesh * mesh = nullptr;
    if (SUCCEEDED(D3DXLoadSkinMeshFromXof(object, D3DXMESH_MANAGED, headlessDevice(), &adjacency, &materials,
                                          &effects, &count, &skin, &mesh))) {
        checkMaterials(materials, effects, count);
        for (DWORD bone = 0; bone < skin->GetNumBones(); ++bone) {
            readName(skin->GetBoneName(bone));
            DWORD const n = skin->GetNumBoneInfluences(bone);
            // Sized from GetNumBoneInfluences, so GetBoneInfluence has room for every vertex and
            // weight it writes.
            std::vector<DWORD> vertices(n);
            std::vector<float> weights(n);
            skin->GetBoneInfluence(bone, vertices.data(), weights.data());
            for (DWORD v : vertices)
                if (v >= mesh->GetNumVertices()) std::abort();
        }
        if (skin->GetNumBones() > 0) {
            DWORD combinations = 0;
            DWORD influences = 0;
            ID3DXBuffer * table = nullptr;
            ID3DXMesh * blended = nullptr;
            // The output adjacency takes three DWORDs per face of the input mesh.
            std::vector<DWORD> adjacencyOut(mesh->GetNumFaces() * 3);
            skin->ConvertToIndexedBlendedMesh(mesh, D3DXMESH_MANAGED, 24,
                                              static_cast<DWORD const *>(adjacency->GetBufferPointer()),
                                              adjacencyOut.data(), nullptr, nullptr, &influences, &combinations,
                                              &table, &blended);
            // The conversion's result is not checked; release passes over the table and blended
            // mesh if they were never set.
            release(table);
            release(blended);
        }
    }
    release(adjacency);
    release(materials);
    release(effects);
    release(skin);
    release(mesh);
}

// Mesh objects anywhere in the tree; references may point back up it, so
// the walk is bounded.
void walk(ID3DXFileData * data, int & visits) {
    // The count is shared by the whole walk, so at most 200 objects are visited across the file,
    // however the references loop.
    if (++visits > 200) return;
    GUID type;
    // Only objects of the Mesh template go to the skin builder; children are walked whatever their
    // type.
    if (SUCCEEDED(data->GetType(&type)) && type == TID_D3DRMMesh) skinned(data);
    SIZE_T count = 0;
    data->GetChildren(&count);
    for (SIZE_T i = 0; i < count; ++i) {
        ID3DXFileData * child = nullptr;
        // The first child that cannot be fetched ends the loop over this object's children.
        if (FAILED(data->GetChild(i, &child))) break;
        walk(child, visits);
        child->Release();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    // The whole file is loaded as one mesh first; the same bytes are then enumerated object by
    // object.
    wholeFile(data, size);

    ID3DXFile * file = nullptr;
    if (FAILED(D3DXFileCreate(&file))) return 0;
    D3DXF_FILELOADMEMORY memory{data, size};
    ID3DXFileEnumObject * objects = nullptr;
    if (SUCCEEDED(file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &objects))) {
        SIZE_T count = 0;
        objects->GetChildren(&count);
        // One counter serves all top-level objects, so the 200-visit bound covers the file as a
        // whole.
        int visits = 0;
        for (SIZE_T i = 0; i < count; ++i) {
            ID3DXFileData * top = nullptr;
            if (FAILED(objects->GetChild(i, &top))) break;
            walk(top, visits);
            top->Release();
        }
        objects->Release();
    }
    file->Release();
    return 0;
}
