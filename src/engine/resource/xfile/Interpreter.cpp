/*
 * Implements the X-file interpreters. A composite offers an object to its children in order and
 * stops at the first one that returns false; interpretChildren fetches an object's children and
 * offers each in turn. The frame interpreters check the template type and whether the frame has a
 * name, report begin and end to the filter, and recurse. The matrix and mesh interpreters read
 * data with Lock or the D3DX loaders and pass it on, and the reference interpreter takes only
 * references.
 */
#include "engine/resource/xfile/Interpreter.h"

#include "engine/com_ptr.h"
#include "engine/console/Console.h"
#include "engine/resource/xfile/Trace.h"

#include <rmxfguid.h>

#include <cstring>
#include <vector>

namespace xfile {

namespace {

HRESULT const kNoMoreObjects = static_cast<HRESULT>(0x88760367);

// A data object (not a reference) of the given template.
bool isDataOf(ID3DXFileData & object, GUID const & type, char const * wants) {
    // References are refused here, so only the reference interpreter ever sees them.
    if (object.IsReference()) return false;
    GUID actual{};
    if (FAILED(object.GetType(&actual))) return false;
    trace(actual, wants);
    return actual == type;
}

// The size GetName asks for, NUL included; 0 for an unnamed frame.
bool nameSize(ID3DXFileData & object, SIZE_T & size) {
    // Calling GetName with no buffer asks only for the required size.
    size = 0;
    return SUCCEEDED(object.GetName(nullptr, &size));
}

}  // namespace

std::string objectName(ID3DXFileData & object) {
    SIZE_T size = 0;
    if (!nameSize(object, size) || size == 0) return std::string();
    // One spare zeroed byte keeps the string terminated even if the reported size leaves out the
    // NUL.
    std::vector<char> name(size + 1, '\0');
    if (FAILED(object.GetName(name.data(), &size))) return std::string();
    return std::string(name.data());
}

bool CCompositeInterpreter::offer(ID3DXFileData & object) {
    for (CInterpreter * child : mChildren)
        if (!child->interpret(object)) {
            trace("--OK--\r\n");
            return false;
        }
    return true;
}

void CCompositeInterpreter::interpretChildren(ID3DXFileData & object) {
    SIZE_T count = 0;
    if (FAILED(object.GetChildren(&count))) return;
    for (SIZE_T i = 0; i < count; ++i) {
        ID3DXFileData * raw = nullptr;
        HRESULT const hr = object.GetChild(i, &raw);
        com_ptr<ID3DXFileData> child(raw);
        // A child that cannot be fetched ends the walk, so the remaining children are skipped.
        if (hr == kNoMoreObjects || FAILED(hr) || !child) return;
        offer(*child);
    }
}

bool CFrameInterpreter::interpret(ID3DXFileData & object) {
    // Returning true means not taken, so the composite goes on to its next child.
    if (!isDataOf(object, TID_D3DRMFrame, "wants frame, got ")) return true;
    SIZE_T size = 0;
    // Unnamed frames are left to CUnnamedFrameInterpreter, and a frame whose name cannot be sized
    // is declined as well.
    if (!nameSize(object, size) || size == 0) return true;
    std::string const name = objectName(object);
    trace("Frame '" + name + "' started\r\n");
    filter().onFrameBegin(name);
    // Children are interpreted between begin and end, so the filter nests them under this frame.
    interpretChildren(object);
    filter().onFrameEnd();
    return false;
}

bool CUnnamedFrameInterpreter::interpret(ID3DXFileData & object) {
    if (!isDataOf(object, TID_D3DRMFrame, "wants frame (unnamed), got ")) return true;
    SIZE_T size = 0;
    // Named frames are declined here and left to CFrameInterpreter.
    if (!nameSize(object, size) || size != 0) return true;
    interpretChildren(object);
    return false;
}

bool CFrameMatrixInterpreter::interpret(ID3DXFileData & object) {
    if (!isDataOf(object, TID_D3DRMFrameTransformMatrix, "wants tmatrix, got ")) return true;
    SIZE_T size = 0;
    LPCVOID data = nullptr;
    // A failed lock still counts as taken, so no later interpreter retries the object.
    if (FAILED(object.Lock(&size, &data))) return false;
    D3DXMATRIX matrix;
    bool read = true;
    // A 128-byte matrix holds doubles. Each value is narrowed to float into row i / 4, column i %
    // 4, so value 5 lands at row 1, column 1.
    if (size == 16 * sizeof(double)) {
        // A file of 64-bit floats lays its matrix out as doubles.
        double values[16];
        std::memcpy(values, data, sizeof values);
        for (int i = 0; i < 16; ++i) matrix.m[i / 4][i % 4] = static_cast<float>(values[i]);
    } else if (size >= sizeof(D3DXMATRIX)) {
        std::memcpy(&matrix, data, sizeof(D3DXMATRIX));
    } else {
        // Too short to hold a matrix, so nothing is reported to the filter.
        read = false;
    }
    // The data is unlocked once copied, before the filter sees the copy.
    object.Unlock();
    if (read) {
        trace("Matrix loaded\r\n");
        filter().onFrameMatrix(matrix);
    }
    return false;
}

void CMeshInterpreter::materials(ID3DXBuffer * materials, DWORD count) {
    // Materials are reported only when the buffer holds all count entries; otherwise none are
    // reported.
    if (!materials || materials->GetBufferSize() < count * sizeof(D3DXMATERIAL)) return;
    auto const * list = static_cast<D3DXMATERIAL const *>(materials->GetBufferPointer());
    for (DWORD i = 0; i < count; ++i)
        filter().onMaterial(list[i].MatD3D, list[i].pTextureFilename ? list[i].pTextureFilename : "");
}

bool CMeshInterpreter::interpret(ID3DXFileData & object) {
    if (!isDataOf(object, TID_D3DRMMesh, "wants mesh, got ")) return true;
    ID3DXBuffer * adjacency = nullptr;
    ID3DXBuffer * materialList = nullptr;
    ID3DXBuffer * effects = nullptr;
    DWORD materialCount = 0;
    ID3DXMesh * mesh = nullptr;
    HRESULT const hr = D3DXLoadMeshFromXof(&object, D3DXMESH_MANAGED, &device(), &adjacency, &materialList, &effects,
                                           &materialCount, &mesh);
    // Wrapping the buffers releases the loader's references on every path out of this method.
    com_ptr<ID3DXBuffer> heldAdjacency(adjacency), heldMaterials(materialList), heldEffects(effects);
    if (FAILED(hr) || !mesh) {
        // A mesh returned together with a failure code is released here, since the filter never
        // receives it.
        if (mesh) mesh->Release();
        return false;
    }
    trace("Mesh loaded\r\n");
    // The mesh reference passes to the filter, which keeps or releases it.
    filter().onMesh(mesh);
    materials(materialList, materialCount);
    return false;
}

bool CSkinnedMeshInterpreter::interpret(ID3DXFileData & object) {
    if (!isDataOf(object, TID_D3DRMMesh, "wants mesh, got ")) return true;
    ID3DXBuffer * adjacency = nullptr;
    ID3DXBuffer * materialList = nullptr;
    ID3DXBuffer * effects = nullptr;
    DWORD materialCount = 0;
    ID3DXSkinInfo * skin = nullptr;
    ID3DXMesh * mesh = nullptr;
    HRESULT const hr = D3DXLoadSkinMeshFromXof(&object, D3DXMESH_MANAGED, &device(), &adjacency, &materialList,
                                               &effects, &materialCount, &skin, &mesh);
    com_ptr<ID3DXBuffer> heldAdjacency(adjacency), heldMaterials(materialList), heldEffects(effects);
    com_ptr<ID3DXSkinInfo> heldSkin(skin);
    com_ptr<ID3DXMesh> heldMesh(mesh);
    // The filter takes adjacency, skin and mesh by reference, so all three must be present.
    if (FAILED(hr) || !adjacency || !skin || !mesh) {
        con::getChannel("resource") << "Not a skinned mesh skipped" << con::endl;
        return false;
    }
    trace("Mesh loaded\r\n");
    // The filter gets references only; heldSkin and heldMesh release the interpreter's own on
    // return, so a filter that keeps them must add references.
    filter().onSkinnedMesh(*adjacency, *skin, *mesh);
    materials(materialList, materialCount);
    return false;
}

bool CFrameReferenceInterpreter::interpret(ID3DXFileData & object) {
    // Only references are taken here, which keeps the frame interpreters from walking into a
    // referenced frame.
    if (!object.IsReference()) return true;
    GUID type{};
    // A reference to anything other than a frame is declined.
    if (FAILED(object.GetType(&type)) || type != TID_D3DRMFrame) return true;
    filter().onFrameReference(objectName(object));
    return false;
}

}  // namespace xfile
