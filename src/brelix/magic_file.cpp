/*
 * Opens and creates the binary data files by their four-byte magic. Reading takes the magic from a
 * mapped file and wraps the rest in a plain or zlib stream. Writing puts the magic first and
 * returns the matching wrapper. Stream exceptions become brelix_error, with the path or the cause
 * in the message.
 */
#include "brelix/magic_file.h"

#include "brelix/errors.h"
#include "brelix/file_streams.h"
#include "brelix/plain_streams.h"
#include "brelix/zlib_streams.h"

#include <cstring>

namespace brelix {
namespace {

char const plainMagic[4] = {'B', 'R', 'L', '1'};
char const compressedMagic[4] = {'B', 'R', 'c', '1'};

// One read, as the file gives it: a file shorter than the magic leaves the
// rest zero and so matches nothing.
int readMagic(input_stream & stream) {
    char magic[4] = {0, 0, 0, 0};
    unsigned done = 0;
    // done is not checked: bytes that are not delivered stay zero, so a short delivery can only
    // fail to match.
    stream.read(magic, sizeof magic, &done);
    if (std::memcmp(magic, plainMagic, 4) == 0) return plain_file;
    if (std::memcmp(magic, compressedMagic, 4) == 0) return compressed_file;
    return unknown_file;
}

}  // namespace

std::unique_ptr<input_stream> open_input_file(std::string const & path) {
    try {
        std::unique_ptr<input_stream> file(new mapped_input_stream(path));
        // The wrapper takes ownership of the mapped stream, which is already past the magic, so
        // the payload starts at the wrapper's first read.
        switch (readMagic(*file)) {
        case plain_file:
            return std::unique_ptr<input_stream>(new plain_input_stream(std::move(file)));
        case compressed_file:
            return std::unique_ptr<input_stream>(new zlib_input_stream(std::move(file)));
        default:
            // Thrown as EIoError so the handler below adds the common prefix.
            throw EIoError("Invalid magic token. File corrupted or unsupported version", 0);
        }
    } catch (EIoEof const &) {
        throw brelix_error("unexpected end of file while reading `" + path + "'");
    } catch (EIoError const & e) {
        throw brelix_error(std::string("Error while reading file. ") + e.what());
    }
}

std::unique_ptr<output_stream> open_output_file(std::string const & path, int type) {
    // Checked first so that a bad type leaves an existing file alone.
    if (type != plain_file && type != compressed_file) throw_brelix_error("Invalid write type id passed");
    try {
        std::unique_ptr<output_stream> file(new file_output_stream(path));
        unsigned written = 0;
        // A short write is an error, since the magic must be whole before any payload follows it.
        file->write(type == plain_file ? plainMagic : compressedMagic, 4, &written);
        if (written != 4) throw EIoError("Failed to write `4' bytes to file", 0);
        if (type == plain_file) return std::unique_ptr<output_stream>(new plain_output_stream(std::move(file)));
        return std::unique_ptr<output_stream>(new zlib_output_stream(std::move(file)));
    } catch (EIoEof const &) {
        throw brelix_error("unexpected end of file while writing `" + path + "'");
    } catch (EIoError const &) {
        throw brelix_error("Error while writing `" + path + "'");
    }
}

int probe_file_type(std::string const & path) {
    file_input_stream file(path);
    return readMagic(file);
}

}  // namespace brelix
