#include "engine/resource/PlainTextAtlasReader.h"

#include <fstream>
#include <sstream>

#include <windows.h>

#include "engine/console/Console.h"
#include "engine/resource/ResourcePrefix.h"
#include "engine/resource/VFSBundle.h"
#include "utils/InputFiles.h"

void CPlainTextAtlasVfsReader::read(CTextureAtlas & atlas) {
    std::string const dir = global::getGlobalResourcePrefix() + "game/config/";
    try {
        CVFSBundle::Volume * volume = CVFSBundle::instance().getResourceByDir(dir);
        if (!volume)
            THROW_VFS_FILE_NOT_FOUND("no volume for '" + dir + "'");
        auto const bytes = volume->readFile(mFileName);
        // Parsed only once the whole file is in, so a failed read adds nothing.
        std::istringstream in(std::string(bytes->begin(), bytes->end()));
        atlas_detail::read_desc(atlas, in);
        return;
    } catch (vfs::EVFSError const &) {
        // A damaged volume is as good as none: the disk copy still serves.
        con::getChannel("error") << "VFS read of " << mLabel << " / " << mFileName << " failed" << con::endl;
    }
    std::ifstream in;
    if (utils::open_for_reading(in, dir + mFileName))
        atlas_detail::read_desc(atlas, in);
}
