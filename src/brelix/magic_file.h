#pragma once
// Binary data files: a four-byte magic, "BRL1" for a plain payload or
// "BRc1" for a payload stored as one zlib stream, then the payload.
#include "brelix/streams.h"

#include <memory>
#include <string>

namespace brelix {

// Type numbers of open_output_file and probe_file_type.
enum : int {
    compressed_file = 0,
    plain_file = 1,
    unknown_file = 0x31337,
};

// A stream positioned at the first payload byte. Every failure, including an
// unknown magic, reaches the caller as brelix_error.
std::unique_ptr<input_stream> open_input_file(std::string const & path);

// Creates the file with the magic of type (plain_file or compressed_file)
// and returns the stream for the payload. Call finish on it to complete the
// file and learn of failures; destroying it unfinished completes it quietly.
// An unknown type raises brelix_error before the file is touched.
std::unique_ptr<output_stream> open_output_file(std::string const & path, int type);

// The type of an existing file by its magic; unknown_file for any other.
// Failures to open or read raise the stream's own exceptions.
int probe_file_type(std::string const & path);

}  // namespace brelix
