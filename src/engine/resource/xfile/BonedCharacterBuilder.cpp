/*
 * Builders that turn an X file into a CBonedCharacter. The base builder creates the character up
 * front, supplies a CBonedCharacterFilter bound to it and wires the interpreter grammar.
 * takeBonedCharacter hands the character out once, and the destructor releases it if it was never
 * taken. The volume variant overrides doBuild to read the file's bytes from a volume and have D3DX
 * enumerate them from memory.
 */
#include "engine/resource/xfile/BonedCharacterBuilder.h"

#include "engine/resource/BonedCharacter.h"
#include "engine/resource/xfile/BonedCharacterFilter.h"

CBonedCharacterBuilder::CBonedCharacterBuilder(std::string const & path, IDirect3DDevice9 & device)
    : CXFileBuilder(path, device), mCharacter(new CBonedCharacter) {}

CBonedCharacterBuilder::~CBonedCharacterBuilder() {
    // The character is released rather than deleted; after takeBonedCharacter this pointer is null
    // and nothing is released.
    if (mCharacter) mCharacter->release();
}

CBonedCharacter * CBonedCharacterBuilder::takeBonedCharacter() {
    CBonedCharacter * const character = mCharacter;
    mCharacter = nullptr;
    return character;
}

std::unique_ptr<xfile::IDataFilter> CBonedCharacterBuilder::createFilter() {
    // The filter holds a reference to *mCharacter, so it must be created while mCharacter is still
    // set, before takeBonedCharacter clears it.
    return std::unique_ptr<xfile::IDataFilter>(new xfile::CBonedCharacterFilter(*mCharacter));
}

xfile::CInterpreter * CBonedCharacterBuilder::createInterpreters(xfile::IDataFilter & filter) {
    // One instance of each serves every place of the grammar that names it.
    auto & root = own<xfile::CCompositeInterpreter>(filter);
    auto & frame = own<xfile::CFrameInterpreter>(filter);
    auto & unnamed = own<xfile::CUnnamedFrameInterpreter>(filter);
    auto & skinnedMesh = own<xfile::CSkinnedMeshInterpreter>(filter, device());
    auto & matrix = own<xfile::CFrameMatrixInterpreter>(filter);

    // frame is listed as its own child, so named frames nest to any depth. Children are tried in
    // the order of these addChild calls.
    root.addChild(frame);
    frame.addChild(frame);
    frame.addChild(matrix);
    frame.addChild(skinnedMesh);
    frame.addChild(unnamed);
    unnamed.addChild(skinnedMesh);
    unnamed.addChild(frame);
    return &root;
}

CVFSBonedCharacterBuilder::CVFSBonedCharacterBuilder(Volume & volume, std::string const & path,
                                                     IDirect3DDevice9 & device)
    : CBonedCharacterBuilder(path, device), mVolume(&volume) {}

void CVFSBonedCharacterBuilder::doBuild(xfile::CInterpreter & root, xfile::IDataFilter & filter) {
    // When the D3DX file object cannot be created, the build ends without touching the volume.
    if (!createFile()) {
        releaseFile();
        return;
    }
    // The volume's errors propagate from here and leave doBuild before any enumerator exists.
    std::unique_ptr<std::vector<unsigned char>> const bytes = mVolume->readFile(path());
    D3DXF_FILELOADMEMORY memory{bytes->data(), bytes->size()};
    ID3DXFileEnumObject * enumerator = nullptr;
    HRESULT const hr = mFile->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &enumerator);
    mEnumerator = com_ptr<ID3DXFileEnumObject>(enumerator);
    // A success code that comes with no enumerator is recorded as E_FAIL, so the result is not
    // taken for success.
    mOpenResult = SUCCEEDED(hr) && !mEnumerator ? E_FAIL : hr;
    if (SUCCEEDED(hr) && mEnumerator) offerObjects(root, filter);
    releaseFile();
}
