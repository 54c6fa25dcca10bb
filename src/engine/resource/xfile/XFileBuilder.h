#pragma once
// Reads an X file through the D3DX file interfaces and offers each
// top-level data object to a grammar of interpreters, which hand what they
// read to a filter. Subclasses choose the grammar and the filter.
#include "engine/com_ptr.h"
#include "engine/resource/xfile/DataFilter.h"
#include "engine/resource/xfile/Interpreter.h"

#include <d3dx9.h>

#include <list>
#include <memory>
#include <string>
#include <utility>

class CXFileBuilder {
public:
    virtual ~CXFileBuilder();
    CXFileBuilder(CXFileBuilder const &) = delete;
    CXFileBuilder & operator=(CXFileBuilder const &) = delete;

    // Makes the filter and the interpreters, reads the file, and destroys
    // them again (also when the build throws).
    void build();
    // Why the last build read nothing: the failure of creating the file
    // object or opening the file as an X file; S_OK when it was read.
    HRESULT getOpenResult() const { return mOpenResult; }

protected:
    CXFileBuilder(std::string const & path, IDirect3DDevice9 & device) : mPath(path), mDevice(&device) {}

    // Makes the grammar (every interpreter through own()) and returns its root.
    virtual xfile::CInterpreter * createInterpreters(xfile::IDataFilter & filter) = 0;
    virtual std::unique_ptr<xfile::IDataFilter> createFilter() = 0;
    // Reads the file at path from disk. A file that cannot be opened or is
    // no X file ends the build without error.
    virtual void doBuild(xfile::CInterpreter & root, xfile::IDataFilter & filter);

    // Creates the file object and registers the standard templates; false
    // when either fails.
    bool createFile();
    // Offers the top-level objects of the open enumerator to root, then
    // calls onFinish, unless fetching an object failed.
    void offerObjects(xfile::CInterpreter & root, xfile::IDataFilter & filter);
    void releaseFile();

    // Keeps an interpreter for the life of the build.
    template <class T, class... Args>
    T & own(Args &&... args) {
        mInterpreters.emplace_back(new T(std::forward<Args>(args)...));
        return static_cast<T &>(*mInterpreters.back());
    }

    std::string const & path() const { return mPath; }
    IDirect3DDevice9 & device() const { return *mDevice; }

    std::string mPath;
    std::list<std::unique_ptr<xfile::CInterpreter>> mInterpreters;
    IDirect3DDevice9 * mDevice;
    com_ptr<ID3DXFile> mFile;
    com_ptr<ID3DXFileEnumObject> mEnumerator;
    HRESULT mOpenResult = S_OK;
};
