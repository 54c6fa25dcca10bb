#pragma once
// A RIFF WAVE file read or written through the multimedia I/O functions.
#include <windows.h>
#include <mmsystem.h>

#include <string>
#include <vector>

namespace directsound {

class wave_file {
public:
    wave_file();
    ~wave_file();
    wave_file(wave_file const &) = delete;
    wave_file & operator=(wave_file const &) = delete;

    // Opens the named file, or when there is none a program resource of that
    // name and type "WAVE" or "WAV". False when neither opens as a WAVE file.
    bool open(std::string const & name);
    // Reads the caller's PCM bytes, which must outlive the reading.
    bool open_memory(BYTE const * data, DWORD size, WAVEFORMATEX const & format);
    // Creates (or replaces) the named file for writing: the RIFF "WAVE"
    // header, the "fmt " chunk (16 bytes for PCM; for other tags the format
    // with its cbSize extra bytes, which must follow it in memory), a "fact"
    // chunk holding the number of sample frames, then the "data" chunk.
    bool create(std::string const & name, WAVEFORMATEX const & format);
    // Appends to the data of a created file; the bytes written or -1.
    long write(BYTE const * data, DWORD size);
    // A created file gets its chunk sizes and frame count here. False when
    // finishing or closing the file failed.
    bool close();

    // Copies at most size bytes of what is left of the data; 0 at its end,
    // -1 when reading fails.
    long read(BYTE * buffer, DWORD size);
    // Back to the start of the data.
    bool reset_file();

    // The file's format with its extra bytes, or null before a successful open.
    WAVEFORMATEX const * get_format() const;
    // The data size in bytes.
    DWORD get_size() const { return m_size; }

private:
    bool read_mmio();
    bool write_header(WAVEFORMATEX const & format);
    bool finish_writing();

    std::vector<BYTE> m_format;
    HMMIO m_mmio;
    MMCKINFO m_riff;
    MMCKINFO m_ck;
    DWORD m_size;
    DWORD m_left;
    bool m_reading;
    bool m_writing;
    DWORD m_fact_offset;  // where a created file's frame count goes
    std::vector<char> m_resource_copy;
    // Memory opened by the caller.
    BYTE const * m_data;
    BYTE const * m_data_cur;
};

}  // namespace directsound
