#pragma once
// The multimedia services the engine calls: timer resolution, periodic
// timers and RIFF file reading (mmio).
#include "windows.h"
#include "mmreg.h"

#include <cstdio>

typedef UINT MMRESULT;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NOMEM 7
#define MMSYSERR_INVALPARAM 11

// ---- Timers ----------------------------------------------------------------

#define TIMERR_BASE 96
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO (TIMERR_BASE + 1)

struct timecaps_tag {
    UINT wPeriodMin;
    UINT wPeriodMax;
};
typedef timecaps_tag TIMECAPS;
typedef TIMECAPS * LPTIMECAPS;

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size);
// Each begin must be matched by an end with the same period.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

typedef void (CALLBACK * LPTIMECALLBACK)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                         DWORD_PTR reserved2);

#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIME_CALLBACK_FUNCTION 0x0000
#define TIME_CALLBACK_EVENT_SET 0x0010
#define TIME_CALLBACK_EVENT_PULSE 0x0020
#define TIME_KILL_SYNCHRONOUS 0x0100

// Each timer runs on a thread of its own. With an event flag, the callback
// argument is an event handle that the timer sets or pulses. Returns the
// timer id, or 0 on failure.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Returns once the timer will fire no more (unless called by the timer's own
// callback). MMSYSERR_INVALPARAM for an unknown id.
MMRESULT timeKillEvent(UINT timerId);

// ---- RIFF files (mmio) -----------------------------------------------------

typedef DWORD FOURCC;
typedef char * HPSTR;
DECLARE_HANDLE(HMMIO);

#define mmioFOURCC(c0, c1, c2, c3)                                                                      \
    (static_cast<FOURCC>(static_cast<BYTE>(c0)) | (static_cast<FOURCC>(static_cast<BYTE>(c1)) << 8) | \
     (static_cast<FOURCC>(static_cast<BYTE>(c2)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(c3)) << 24))

#define FOURCC_RIFF mmioFOURCC('R', 'I', 'F', 'F')
#define FOURCC_LIST mmioFOURCC('L', 'I', 'S', 'T')
#define FOURCC_DOS mmioFOURCC('D', 'O', 'S', ' ')
#define FOURCC_MEM mmioFOURCC('M', 'E', 'M', ' ')

#define MMIOERR_BASE 256
#define MMIOERR_FILENOTFOUND (MMIOERR_BASE + 1)
#define MMIOERR_OUTOFMEMORY (MMIOERR_BASE + 2)
#define MMIOERR_CANNOTOPEN (MMIOERR_BASE + 3)
#define MMIOERR_CANNOTCLOSE (MMIOERR_BASE + 4)
#define MMIOERR_CANNOTREAD (MMIOERR_BASE + 5)
#define MMIOERR_CANNOTWRITE (MMIOERR_BASE + 6)
#define MMIOERR_CANNOTSEEK (MMIOERR_BASE + 7)
#define MMIOERR_CANNOTEXPAND (MMIOERR_BASE + 8)
#define MMIOERR_CHUNKNOTFOUND (MMIOERR_BASE + 9)
#define MMIOERR_UNBUFFERED (MMIOERR_BASE + 10)
#define MMIOERR_PATHNOTFOUND (MMIOERR_BASE + 11)
#define MMIOERR_ACCESSDENIED (MMIOERR_BASE + 12)
#define MMIOERR_INVALIDFILE (MMIOERR_BASE + 16)

// Open flags. Files may be read, written or both; MMIO_CREATE makes a new
// empty file (replacing one of that name). Memory files are read only.
#define MMIO_READ 0x00000000
#define MMIO_WRITE 0x00000001
#define MMIO_READWRITE 0x00000002
#define MMIO_CREATE 0x00001000
#define MMIO_ALLOCBUF 0x00010000

// Descend flags
#define MMIO_FINDCHUNK 0x0010
#define MMIO_FINDRIFF 0x0020
#define MMIO_FINDLIST 0x0040

// Create-chunk flags, and the chunk flag of a chunk created and not yet ascended.
#define MMIO_CREATERIFF 0x0020
#define MMIO_CREATELIST 0x0040
#define MMIO_DIRTY 0x10000000

// For a memory file: fccIOProc FOURCC_MEM, pchBuffer and cchBuffer the bytes
// (which stay the caller's and must outlive the handle). wErrorRet receives
// the reason an open failed.
struct _MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    void * pIOProc;
    UINT wErrorRet;
    LONG cchBuffer;
    HPSTR pchBuffer;
    LONG lDiskOffset;
};
typedef _MMIOINFO MMIOINFO;
typedef MMIOINFO * LPMMIOINFO;

// A chunk: its id, the size of its data, the form type of a RIFF or LIST
// chunk, and the file offset of its data (of the form type for RIFF and LIST).
struct _MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
};
typedef _MMCKINFO MMCKINFO;
typedef MMCKINFO * LPMMCKINFO;
typedef const MMCKINFO * LPCMMCKINFO;

HMMIO mmioOpenA(LPSTR fileName, LPMMIOINFO info, DWORD flags);
inline HMMIO mmioOpen(LPSTR fileName, LPMMIOINFO info, DWORD flags) { return mmioOpenA(fileName, info, flags); }
MMRESULT mmioClose(HMMIO mmio, UINT flags);
// The number of bytes read, 0 at the end of the file, -1 on an error.
LONG mmioRead(HMMIO mmio, HPSTR buffer, LONG count);
// The number of bytes written at the current position, -1 on an error.
LONG mmioWrite(HMMIO mmio, char const * buffer, LONG count);
// SEEK_SET, SEEK_CUR or SEEK_END; the new position or -1.
LONG mmioSeek(HMMIO mmio, LONG offset, int origin);
// Reads the chunk header at the current position, or with a find flag the
// first chunk of that id (and, for RIFF and LIST, form type) within the
// parent's data, and leaves the position at the chunk's data.
MMRESULT mmioDescend(HMMIO mmio, LPMMCKINFO chunk, LPCMMCKINFO parent, UINT flags);
// Moves past the end of the chunk (and its pad byte). A chunk created by
// mmioCreateChunk ends at the current position: its size is written into
// its header and a pad byte added when the size is odd.
MMRESULT mmioAscend(HMMIO mmio, LPMMCKINFO chunk, UINT flags);
// Writes the header of a new chunk at the current position (the id "RIFF" or
// "LIST" and the form type with MMIO_CREATERIFF or MMIO_CREATELIST), leaves
// the position at its data and marks it MMIO_DIRTY until it is ascended.
MMRESULT mmioCreateChunk(HMMIO mmio, LPMMCKINFO chunk, UINT flags);
