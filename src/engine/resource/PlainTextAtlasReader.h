#pragma once
// Readers of the plain-text atlas description: from any stream, or from the
// game's configuration directory (its volume first, then the disk).
#include <iosfwd>
#include <string>
#include <utility>

#include "engine/resource/TextureAtlas.h"

class CPlainTextAtlasReader {
public:
    explicit CPlainTextAtlasReader(std::istream & in) : mIn(in) {}
    void read(CTextureAtlas & atlas) { atlas_detail::read_desc(atlas, mIn); }

private:
    std::istream & mIn;
};

class CPlainTextAtlasVfsReader {
public:
    // label only names the description in the failure message; fileName
    // lies below the resource prefix's "game/config/".
    CPlainTextAtlasVfsReader(std::string label, std::string fileName)
        : mLabel(std::move(label)), mFileName(std::move(fileName)) {}

    // Reads the file from the volume of the configuration directory. When
    // the volume or the file in it cannot be read (any volume error), logs
    // on "error" and reads the disk file instead; a disk file that cannot be
    // opened leaves the atlas as it was. Needs CVFSBundle::init.
    void read(CTextureAtlas & atlas);

private:
    std::string mLabel;
    std::string mFileName;
};
