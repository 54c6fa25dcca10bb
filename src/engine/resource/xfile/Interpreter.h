#pragma once
// Interpreters: a small grammar of which X-file templates may appear where.
// Each interpreter takes one kind of data object and hands what it reads to
// a filter; a composite interpreter offers the children of what it took to
// its own child interpreters, the first taker winning. Data references are
// taken by the reference interpreter only, so no other interpreter walks
// into an object twice (a reference may point back up the tree).
#include "engine/resource/xfile/DataFilter.h"

#include <d3dx9.h>

#include <list>
#include <string>

namespace xfile {

class CCompositeInterpreter;

class CInterpreter {
public:
    explicit CInterpreter(IDataFilter & filter) : mFilter(filter) {}
    virtual ~CInterpreter() = default;
    CInterpreter(CInterpreter const &) = delete;
    CInterpreter & operator=(CInterpreter const &) = delete;

    // False when the interpreter took the object; true when the object is
    // not of its kind.
    virtual bool interpret(ID3DXFileData & object) = 0;
    virtual CCompositeInterpreter * asComposite() { return nullptr; }

protected:
    IDataFilter & filter() { return mFilter; }

private:
    IDataFilter & mFilter;
};

class CCompositeInterpreter : public CInterpreter {
public:
    explicit CCompositeInterpreter(IDataFilter & filter) : CInterpreter(filter) {}

    // Children are offered objects in the order they were added; they are
    // borrowed (the builder owns every interpreter).
    void addChild(CInterpreter & child) { mChildren.push_back(&child); }
    std::list<CInterpreter *> const & children() const { return mChildren; }

    // Takes whatever one of its children takes.
    bool interpret(ID3DXFileData & object) override { return offer(object); }
    CCompositeInterpreter * asComposite() override { return this; }
    // Offers each child object of object to the child interpreters;
    // children nobody takes are skipped.
    virtual void interpretChildren(ID3DXFileData & object);

protected:
    // False when a child interpreter took the object.
    bool offer(ID3DXFileData & object);

private:
    std::list<CInterpreter *> mChildren;
};

// A named Frame: onFrameBegin, its children, onFrameEnd.
class CFrameInterpreter : public CCompositeInterpreter {
public:
    using CCompositeInterpreter::CCompositeInterpreter;
    bool interpret(ID3DXFileData & object) override;
};

// A Frame without a name: its children only.
class CUnnamedFrameInterpreter : public CCompositeInterpreter {
public:
    using CCompositeInterpreter::CCompositeInterpreter;
    bool interpret(ID3DXFileData & object) override;
};

// A FrameTransformMatrix: onFrameMatrix.
class CFrameMatrixInterpreter : public CInterpreter {
public:
    using CInterpreter::CInterpreter;
    bool interpret(ID3DXFileData & object) override;
};

// A Mesh loaded as a plain mesh: onMesh, then onMaterial for each material.
class CMeshInterpreter : public CInterpreter {
public:
    CMeshInterpreter(IDataFilter & filter, IDirect3DDevice9 & device) : CInterpreter(filter), mDevice(device) {}
    bool interpret(ID3DXFileData & object) override;

protected:
    IDirect3DDevice9 & device() { return mDevice; }
    void materials(ID3DXBuffer * materials, DWORD count);

private:
    IDirect3DDevice9 & mDevice;
};

// A Mesh loaded with its skin: onSkinnedMesh, then onMaterial for each
// material. A mesh that cannot be loaded is logged and skipped.
class CSkinnedMeshInterpreter : public CMeshInterpreter {
public:
    using CMeshInterpreter::CMeshInterpreter;
    bool interpret(ID3DXFileData & object) override;
};

// A data reference to a Frame: onFrameReference with the frame's name.
class CFrameReferenceInterpreter : public CInterpreter {
public:
    using CInterpreter::CInterpreter;
    bool interpret(ID3DXFileData & object) override;
};

// The object's name, empty for an unnamed object or one whose name cannot be read.
std::string objectName(ID3DXFileData & object);

}  // namespace xfile
