/*
 * Drives one read of an X file. build asks the subclass for a filter and a grammar of
 * interpreters, then doBuild creates the D3DX file object and registers the standard templates. It
 * then enumerates the file's top-level data objects and hands each to the root interpreter, and
 * calls onFinish on the filter once all objects have been offered. The file object, the enumerator
 * and the owned interpreters are always dropped when build returns or throws.
 */
#include "engine/resource/xfile/XFileBuilder.h"

#include <rmxftmpl.h>

CXFileBuilder::~CXFileBuilder() = default;

void CXFileBuilder::build() {
    std::unique_ptr<xfile::IDataFilter> filter = createFilter();
    // The interpreters go with the filter however the build ends.
    struct Cleanup {
        CXFileBuilder & builder;
        ~Cleanup() {
            builder.mInterpreters.clear();
            builder.releaseFile();
        }
    } cleanup{*this};
    xfile::CInterpreter * root = createInterpreters(*filter);
    // A null root skips reading entirely and leaves mOpenResult as the previous build left it.
    if (root) doBuild(*root, *filter);
}

bool CXFileBuilder::createFile() {
    ID3DXFile * file = nullptr;
    mOpenResult = D3DXFileCreate(&file);
    // A success code that comes with no object is treated as E_FAIL, so mFile is never
    // dereferenced while empty.
    if (SUCCEEDED(mOpenResult) && !file) mOpenResult = E_FAIL;
    if (FAILED(mOpenResult)) return false;
    mFile = com_ptr<ID3DXFile>(file);
    mOpenResult = mFile->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES);
    return SUCCEEDED(mOpenResult);
}

void CXFileBuilder::offerObjects(xfile::CInterpreter & root, xfile::IDataFilter & filter) {
    SIZE_T count = 0;
    // A failing child count is read as zero objects, and onFinish is still called on the filter.
    if (FAILED(mEnumerator->GetChildren(&count))) count = 0;
    for (SIZE_T i = 0; i < count; ++i) {
        ID3DXFileData * raw = nullptr;
        HRESULT const hr = mEnumerator->GetChild(i, &raw);
        com_ptr<ID3DXFileData> object(raw);
        // The first object that cannot be fetched ends the loop and skips onFinish; objects
        // already offered stay interpreted.
        if (FAILED(hr) || !object) return;
        root.interpret(*object);
    }
    filter.onFinish();
}

void CXFileBuilder::releaseFile() {
    mEnumerator = com_ptr<ID3DXFileEnumObject>();
    mFile = com_ptr<ID3DXFile>();
}

void CXFileBuilder::doBuild(xfile::CInterpreter & root, xfile::IDataFilter & filter) {
    if (!createFile()) {
        releaseFile();
        return;
    }
    ID3DXFileEnumObject * enumerator = nullptr;
    HRESULT const hr = mFile->CreateEnumObject(mPath.c_str(), D3DXF_FILELOAD_FROMFILE, &enumerator);
    mEnumerator = com_ptr<ID3DXFileEnumObject>(enumerator);
    // As in createFile, success without an enumerator is recorded as E_FAIL. Otherwise the open's
    // own HRESULT is kept, so S_OK means the file opened.
    mOpenResult = SUCCEEDED(hr) && !mEnumerator ? E_FAIL : hr;
    if (SUCCEEDED(hr) && mEnumerator) offerObjects(root, filter);
    releaseFile();
}
