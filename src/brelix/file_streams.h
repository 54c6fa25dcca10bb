#pragma once
// Streams over files on disk: read and written through Win32 file handles,
// or read from a read-only mapping of the whole file.
#include "brelix/streams.h"

#include <memory>
#include <string>

namespace utils {
class PlainFileView;
}

namespace brelix {

class file_input_stream : public input_stream {
public:
    explicit file_input_stream(std::string const & path);
    explicit file_input_stream(std::wstring const & path);
    ~file_input_stream() override;
    file_input_stream(file_input_stream const &) = delete;
    file_input_stream & operator=(file_input_stream const &) = delete;

    // One ReadFile; delivers what the file still has.
    void read(void * buffer, unsigned size, unsigned * done) override;

private:
    void * mFile;
};

class file_output_stream : public output_stream {
public:
    // Creates the file, truncating an existing one.
    explicit file_output_stream(std::string const & path);
    explicit file_output_stream(std::wstring const & path);
    ~file_output_stream() override;
    file_output_stream(file_output_stream const &) = delete;
    file_output_stream & operator=(file_output_stream const &) = delete;

    // One WriteFile; a write that takes fewer bytes than given is a failure.
    void write(void const * buffer, unsigned size, unsigned * done) override;

private:
    void * mFile;
};

class mapped_input_stream : public input_stream {
public:
    explicit mapped_input_stream(std::string const & path);
    ~mapped_input_stream() override;
    mapped_input_stream(mapped_input_stream const &) = delete;
    mapped_input_stream & operator=(mapped_input_stream const &) = delete;

    // A request running past the end is served short; the next one raises
    // EIoEof.
    void read(void * buffer, unsigned size, unsigned * done) override;
    std::uint64_t max_bytes_left() const override;

private:
    std::unique_ptr<utils::PlainFileView> mView;
    unsigned mPosition = 0;
};

}  // namespace brelix
