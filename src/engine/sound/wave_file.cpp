/*
 * Reads and writes RIFF WAVE data through the mmio functions. open reads from a file, or else from
 * a "WAVE" or "WAV" program resource copied into memory. open_memory reads from a caller's buffer
 * without mmio. create writes a header, write appends data, and close patches the sizes and frame
 * count. m_reading and m_writing record the mode; close resets every field. read and reset_file
 * share m_size and m_left, the data length and what is left of it, with m_data_cur as the cursor
 * for memory data.
 */
#include "engine/sound/wave_file.h"

#include <algorithm>
#include <cstring>

namespace directsound {

namespace {

const FOURCC wave_form = mmioFOURCC('W', 'A', 'V', 'E');
const FOURCC fmt_chunk = mmioFOURCC('f', 'm', 't', ' ');
const FOURCC data_chunk = mmioFOURCC('d', 'a', 't', 'a');
const FOURCC fact_chunk = mmioFOURCC('f', 'a', 'c', 't');

// Writes the value little-endian. For example, 0x12345678 becomes the bytes 78 56 34 12.
void put_dword(char * out, DWORD value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

wave_file::wave_file()
    : m_mmio(nullptr),
      m_riff(),
      m_ck(),
      m_size(0),
      m_left(0),
      m_reading(false),
      m_writing(false),
      m_fact_offset(0),
      m_data(nullptr),
      m_data_cur(nullptr) {}

wave_file::~wave_file() { close(); }

bool wave_file::open(std::string const & name) {
    close();
    // mmioOpenA takes a non-const char pointer, so a writable copy with a terminator is made.
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    m_mmio = mmioOpenA(path.data(), nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (!m_mmio) {
        HRSRC resource = FindResourceA(nullptr, name.c_str(), "WAVE");
        if (!resource) resource = FindResourceA(nullptr, name.c_str(), "WAV");
        if (!resource) return false;
        HGLOBAL loaded = LoadResource(nullptr, resource);
        DWORD size = SizeofResource(nullptr, resource);
        void const * bytes = loaded ? LockResource(loaded) : nullptr;
        if (!bytes || size == 0) return false;
        // mmio reads from this copy until close clears it.
        m_resource_copy.assign(static_cast<char const *>(bytes), static_cast<char const *>(bytes) + size);
        MMIOINFO info = {};
        info.fccIOProc = FOURCC_MEM;
        info.cchBuffer = static_cast<LONG>(size);
        info.pchBuffer = m_resource_copy.data();
        m_mmio = mmioOpenA(nullptr, &info, MMIO_READ);
        if (!m_mmio) {
            m_resource_copy.clear();
            return false;
        }
    }
    // read_mmio takes the format; reset_file then finds the data chunk and its length.
    if (!read_mmio() || !reset_file()) {
        close();
        return false;
    }
    m_reading = true;
    return true;
}

bool wave_file::open_memory(BYTE const * data, DWORD size, WAVEFORMATEX const & format) {
    close();
    // A null pointer is accepted only with size 0.
    if (!data && size > 0) return false;
    m_format.resize(sizeof(WAVEFORMATEX));
    std::memcpy(m_format.data(), &format, sizeof(WAVEFORMATEX));
    // Only the base structure was copied, so no extra bytes follow it.
    reinterpret_cast<WAVEFORMATEX *>(m_format.data())->cbSize = 0;
    // The bytes are not copied; this pointer is read until close.
    m_data = data;
    m_data_cur = data;
    m_size = size;
    m_left = size;
    m_reading = true;
    return true;
}

bool wave_file::create(std::string const & name, WAVEFORMATEX const & format) {
    close();
    // finish_writing divides by nBlockAlign to get the frame count.
    if (format.nBlockAlign == 0) return false;
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    m_mmio = mmioOpenA(path.data(), nullptr, MMIO_CREATE | MMIO_READWRITE);
    if (!m_mmio) return false;
    if (!write_header(format)) {
        mmioClose(m_mmio, 0);
        m_mmio = nullptr;
        m_format.clear();
        return false;
    }
    m_writing = true;
    return true;
}

bool wave_file::write_header(WAVEFORMATEX const & format) {
    bool const pcm = format.wFormatTag == WAVE_FORMAT_PCM;
    // PCM writes the 16-byte PCMWAVEFORMAT without cbSize. Other formats write the full structure
    // plus their extra bytes. For PCM, m_format keeps a zero cbSize.
    size_t const fmt_size = pcm ? sizeof(PCMWAVEFORMAT) : sizeof(WAVEFORMATEX) + format.cbSize;
    m_format.assign(sizeof(WAVEFORMATEX) + (pcm ? 0 : format.cbSize), 0);
    std::memcpy(m_format.data(), &format, pcm ? sizeof(PCMWAVEFORMAT) : m_format.size());

    m_riff = MMCKINFO();
    m_riff.fccType = wave_form;
    if (mmioCreateChunk(m_mmio, &m_riff, MMIO_CREATERIFF) != MMSYSERR_NOERROR) return false;

    MMCKINFO fmt = {};
    fmt.ckid = fmt_chunk;
    if (mmioCreateChunk(m_mmio, &fmt, 0) != MMSYSERR_NOERROR) return false;
    if (mmioWrite(m_mmio, reinterpret_cast<char const *>(m_format.data()), static_cast<LONG>(fmt_size)) !=
        static_cast<LONG>(fmt_size)) {
        return false;
    }
    if (mmioAscend(m_mmio, &fmt, 0) != MMSYSERR_NOERROR) return false;

    MMCKINFO fact = {};
    fact.ckid = fact_chunk;
    char frames[4] = {};
    if (mmioCreateChunk(m_mmio, &fact, 0) != MMSYSERR_NOERROR) return false;
    // finish_writing seeks back to this offset to overwrite the four zero bytes with the frame
    // count.
    m_fact_offset = fact.dwDataOffset;
    if (mmioWrite(m_mmio, frames, 4) != 4 || mmioAscend(m_mmio, &fact, 0) != MMSYSERR_NOERROR) return false;

    m_ck = MMCKINFO();
    m_ck.ckid = data_chunk;
    // The data chunk stays open; write appends into it until finish_writing ascends.
    return mmioCreateChunk(m_mmio, &m_ck, 0) == MMSYSERR_NOERROR;
}

long wave_file::write(BYTE const * data, DWORD size) {
    // A write that would take the data past 0x7fffffff bytes is refused whole.
    if (!m_writing || (!data && size > 0) || size > 0x7fffffffu - m_size) return -1;
    LONG wrote = mmioWrite(m_mmio, reinterpret_cast<char const *>(data), static_cast<LONG>(size));
    if (wrote < 0) return -1;
    m_size += static_cast<DWORD>(wrote);
    return wrote;
}

bool wave_file::finish_writing() {
    // Ascending the data chunk writes its size.
    if (mmioAscend(m_mmio, &m_ck, 0) != MMSYSERR_NOERROR) return false;
    WAVEFORMATEX const * format = get_format();
    char frames[4];
    // The frame count is data bytes divided by block size. For example, 176400 bytes / 4 gives
    // 44100 frames.
    put_dword(frames, m_size / format->nBlockAlign);
    if (mmioSeek(m_mmio, static_cast<LONG>(m_fact_offset), SEEK_SET) < 0 || mmioWrite(m_mmio, frames, 4) != 4) {
        return false;
    }
    if (mmioSeek(m_mmio, 0, SEEK_END) < 0) return false;
    // Ascending the RIFF chunk writes the total size, which is why the position is moved to the
    // end first.
    return mmioAscend(m_mmio, &m_riff, 0) == MMSYSERR_NOERROR;
}

bool wave_file::close() {
    bool ok = true;
    if (m_mmio && m_writing) ok = finish_writing();
    // A failed finish or close only makes the result false; the state is reset regardless.
    if (m_mmio && mmioClose(m_mmio, 0) != MMSYSERR_NOERROR) ok = false;
    m_mmio = nullptr;
    m_resource_copy.clear();
    m_format.clear();
    m_data = m_data_cur = nullptr;
    m_size = m_left = 0;
    m_reading = false;
    m_writing = false;
    m_fact_offset = 0;
    return ok;
}

bool wave_file::read_mmio() {
    if (mmioDescend(m_mmio, &m_riff, nullptr, 0) != MMSYSERR_NOERROR) return false;
    if (m_riff.ckid != FOURCC_RIFF || m_riff.fccType != wave_form) return false;

    MMCKINFO fmt = {};
    fmt.ckid = fmt_chunk;
    if (mmioDescend(m_mmio, &fmt, &m_riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return false;
    // The chunk must hold at least the 16-byte PCMWAVEFORMAT.
    if (fmt.cksize < sizeof(PCMWAVEFORMAT)) return false;
    PCMWAVEFORMAT pcm = {};
    if (mmioRead(m_mmio, reinterpret_cast<HPSTR>(&pcm), sizeof(pcm)) != static_cast<LONG>(sizeof(pcm))) return false;

    WORD extra = 0;
    // A non-PCM format is followed by a cbSize word giving the number of extra bytes.
    if (pcm.wf.wFormatTag != WAVE_FORMAT_PCM) {
        if (mmioRead(m_mmio, reinterpret_cast<HPSTR>(&extra), sizeof(extra)) != static_cast<LONG>(sizeof(extra))) {
            return false;
        }
    }
    m_format.assign(sizeof(WAVEFORMATEX) + extra, 0);
    WAVEFORMATEX * format = reinterpret_cast<WAVEFORMATEX *>(m_format.data());
    std::memcpy(format, &pcm, sizeof(pcm));
    format->cbSize = extra;
    if (extra > 0 &&
        mmioRead(m_mmio, reinterpret_cast<HPSTR>(m_format.data() + sizeof(WAVEFORMATEX)), extra) != extra) {
        return false;
    }
    // Ascending leaves the file just past the fmt chunk.
    return mmioAscend(m_mmio, &fmt, 0) == MMSYSERR_NOERROR;
}

bool wave_file::reset_file() {
    // For memory data, rewinding only moves the cursor back to the start.
    if (!m_mmio) {
        if (m_format.empty()) return false;
        m_data_cur = m_data;
        m_left = m_size;
        return true;
    }
    LONG end = mmioSeek(m_mmio, 0, SEEK_END);
    if (end < 0) return false;
    // The seek goes to just past the RIFF form type, the first subchunk, and the search for the
    // data chunk starts from there.
    if (mmioSeek(m_mmio, static_cast<LONG>(m_riff.dwDataOffset + sizeof(FOURCC)), SEEK_SET) < 0) return false;
    m_ck = MMCKINFO();
    m_ck.ckid = data_chunk;
    if (mmioDescend(m_mmio, &m_ck, &m_riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return false;
    // A damaged header may claim more data than the file holds.
    DWORD present = static_cast<DWORD>(end) > m_ck.dwDataOffset ? static_cast<DWORD>(end) - m_ck.dwDataOffset : 0;
    // Example: a header claiming 200000 bytes in a file with 150000 bytes after the data offset
    // gives m_size 150000.
    m_size = std::min(m_ck.cksize, present);
    m_left = m_size;
    return true;
}

long wave_file::read(BYTE * buffer, DWORD size) {
    if (!m_reading || (!buffer && size > 0)) return -1;
    DWORD wanted = std::min(size, m_left);
    if (wanted == 0) return 0;
    if (!m_mmio) {
        std::memcpy(buffer, m_data_cur, wanted);
        m_data_cur += wanted;
        m_left -= wanted;
        return static_cast<long>(wanted);
    }
    LONG got = mmioRead(m_mmio, reinterpret_cast<HPSTR>(buffer), static_cast<LONG>(wanted));
    if (got < 0) return -1;
    m_left -= static_cast<DWORD>(got);
    // When mmio delivers nothing, the remaining count drops to 0, so later reads return 0 at once.
    if (got == 0) m_left = 0;
    return got;
}

WAVEFORMATEX const * wave_file::get_format() const {
    return m_format.empty() ? nullptr : reinterpret_cast<WAVEFORMATEX const *>(m_format.data());
}

}  // namespace directsound
