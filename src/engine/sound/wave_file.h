#pragma once
// A RIFF WAVE file read through the multimedia I/O functions.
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
    void close();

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

    std::vector<BYTE> m_format;
    HMMIO m_mmio;
    MMCKINFO m_riff;
    MMCKINFO m_ck;
    DWORD m_size;
    DWORD m_left;
    bool m_reading;
    std::vector<char> m_resource_copy;
    // Memory opened by the caller.
    BYTE const * m_data;
    BYTE const * m_data_cur;
};

}  // namespace directsound
