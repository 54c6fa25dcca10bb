/*
 * Opens a configuration file as a stream, from the "config" volume of the volume cache when it can
 * give the file, otherwise from disk. It also measures a stream's length.
 */
#include "engine/resource/vfs/ConfigStream.h"

#include <fstream>
#include <sstream>

#include <windows.h>

#include "engine/resource/VFSBundle.h"
#include "engine/resource/vfs/Path.h"
#include "utils/InputFiles.h"

namespace global {

std::unique_ptr<std::istream> create_istream(std::string const & path, unsigned int mode) {
    std::string name = vfs::normalisePath(path);
    std::string const marker = "game/config/";
    // The marker is searched for in a lower-cased copy but cut from the name itself, so the rest
    // keeps its case; a name ending in "game/config/ui/menu.txt" is looked up as "ui/menu.txt".
    std::string::size_type const found = vfs::lowerCase(name).find(marker);
    if (found != std::string::npos)
        name.erase(0, found + marker.size());

    try {
        if (CVFSBundle::Volume * volume = CVFSBundle::instance().getResourceByDir("config")) {
            auto bytes = volume->readFile(name);
            std::string text;
            text.reserve(bytes->size());
            // Every '\r' is dropped, not only those before '\n', and the requested mode is not
            // applied to this stream.
            for (unsigned char c : *bytes)
                if (c != '\r')
                    text += static_cast<char>(c);
            return std::make_unique<std::stringstream>(text, std::ios::in | std::ios::out | std::ios::binary);
        }
    } catch (vfs::EVFSError const &) {
        // No volume, or not this file in it: the disk has the last word.
    }
    // This is reached when getResourceByDir returns null or the volume threw EVFSError.
    auto stream = std::make_unique<std::ifstream>();
    utils::open_for_reading(*stream, path, static_cast<std::ios::openmode>(mode));
    return stream;
}

std::fpos<int> get_istream_length(std::istream & stream) {
    // The length is found by seeking to the end and back to the saved position.
    std::istream::pos_type const position = stream.tellg();
    stream.seekg(0, std::ios::end);
    std::streamoff const length = stream.tellg();
    stream.seekg(position);
    return std::fpos<int>(length);
}

} // namespace global
