#pragma once
// Wave format descriptions, laid out as in RIFF "fmt " chunks (no padding).
#include "platform/win32/types.h"

#define WAVE_FORMAT_PCM 1

#pragma pack(push, 1)

struct waveformat_tag {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
};
typedef waveformat_tag WAVEFORMAT;

// The 16 bytes of a PCM "fmt " chunk.
struct pcmwaveformat_tag {
    WAVEFORMAT wf;
    WORD wBitsPerSample;
};
typedef pcmwaveformat_tag PCMWAVEFORMAT;

// cbSize counts the format-specific bytes that follow the structure.
struct tWAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
typedef tWAVEFORMATEX WAVEFORMATEX;
typedef WAVEFORMATEX * PWAVEFORMATEX;
typedef WAVEFORMATEX * LPWAVEFORMATEX;
typedef const WAVEFORMATEX * LPCWAVEFORMATEX;

#pragma pack(pop)

static_assert(sizeof(PCMWAVEFORMAT) == 16, "PCMWAVEFORMAT is a 16-byte file record");
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is an 18-byte file record");
