#pragma once
// Builds a CBonedCharacter from an X file on disk or in a volume.
//
// The grammar: top level, named frames only; inside a named frame, named
// frames, its transform matrix, skinned meshes and unnamed frames; inside an
// unnamed frame, skinned meshes and named frames.
#include "engine/resource/vfs/Volume.h"
#include "engine/resource/xfile/XFileBuilder.h"

class CBonedCharacter;

class CBonedCharacterBuilder : public CXFileBuilder {
public:
    CBonedCharacterBuilder(std::string const & path, IDirect3DDevice9 & device);
    // Deletes a character that was not taken.
    ~CBonedCharacterBuilder() override;

    // The character, with its one reference; null after the first call.
    CBonedCharacter * takeBonedCharacter();

protected:
    xfile::CInterpreter * createInterpreters(xfile::IDataFilter & filter) override;
    std::unique_ptr<xfile::IDataFilter> createFilter() override;

    CBonedCharacter * mCharacter;
};

class CVFSBonedCharacterBuilder : public CBonedCharacterBuilder {
public:
    typedef vfs::CVolume<vfs::CBlowIFStream, vfs::CCompressedFile> Volume;

    // path names the file inside the volume, which is borrowed.
    CVFSBonedCharacterBuilder(Volume & volume, std::string const & path, IDirect3DDevice9 & device);

protected:
    // Reads the file from the volume and the X file from that memory. The
    // volume's errors (a missing file among them) leave the build.
    void doBuild(xfile::CInterpreter & root, xfile::IDataFilter & filter) override;

    Volume * mVolume;
};
