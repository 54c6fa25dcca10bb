#pragma once
// Configuration streams: read from the "config" volume when there is one,
// from disk otherwise.
#include <ios>
#include <istream>
#include <memory>
#include <string>

namespace global {

// A path holding "game/config/" is looked up in config.vfs by what follows
// it. The volume's bytes come back without '\r' characters; with no volume,
// or when the volume cannot give the file, the path as given is opened
// from disk with the mode (std::ios flags).
std::unique_ptr<std::istream> create_istream(std::string const & path, unsigned int mode);

// The stream's length; the read position is restored.
std::fpos<int> get_istream_length(std::istream & stream);

} // namespace global
