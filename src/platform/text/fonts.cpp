// Face names to font files: a file pinned by the tests, otherwise the best
// match fontconfig finds for the family, weight and slant.
#include "text/fonts.h"
#include "platform/testing/text.h"
#include "win32/utf8.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace text {

namespace {

// State shared by font lookup and the test hooks. The pin and its file are read and written under
// mutex, while dpi is atomic so currentDpi needs no lock; dpi starts at 96.
struct Settings {
    std::mutex mutex;
    bool pinned = false;
    FontFile pinnedFile;
    std::atomic<int> dpi{96};
};

Settings & settings() {
    // Allocated and never destroyed, so calls made while other statics are torn down at exit still
    // find it.
    static auto * instance = new Settings;
    return *instance;
}

std::mutex & fontconfigMutex() {
    static auto * instance = new std::mutex;
    return *instance;
}

// Set by shareFontconfig and read only at exit by finishFontconfig, which then skips FcFini.
std::atomic<bool> gFontconfigShared{false};

void finishFontconfig() {
    if (!gFontconfigShared) FcFini();
}

// Every call runs under one mutex, so only one thread is in fontconfig at a time. file is written
// only when the match carries a file path.
bool askFontconfig(std::string const & family, LONG weight, bool italic, FontFile * file) {
    std::lock_guard<std::mutex> lock(fontconfigMutex());
    // The configuration is freed at exit; fontconfig keeps parts of it
    // nowhere else and would leave them behind. Not while another user of
    // fontconfig in the process (the desktop's toolkit) still holds it.
    static bool ready = [] {
        // The lambda runs once per process. A failed FcInit is remembered, and each later call
        // returns false without trying again.
        if (FcInit() != FcTrue) return false;
        std::atexit(finishFontconfig);
        return true;
    }();
    if (!ready) return false;
    FcPattern * pattern = FcPatternCreate();
    if (!pattern) return false;
    std::string name = family.empty() ? std::string("sans-serif") : family;
    // Weight 0 (no preference) or a negative weight becomes 400, and anything above 1000 is
    // capped, so 700 stays 700 and 1200 becomes 1000 before conversion to fontconfig's scale.
    int openTypeWeight = weight <= 0 ? 400 : std::min<LONG>(weight, 1000);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<FcChar8 const *>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(openTypeWeight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's rules are applied first, then defaults fill whatever is still unset, and
    // the match is made against the completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern * match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8 * path = nullptr;
    int index = 0;
    // path points into match, so it is copied into file below before match is destroyed.
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        // A match without an index means face 0. An index of 0x10003 keeps face 3.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        file->path = reinterpret_cast<char const *>(path);
        // The low 16 bits are the face; the rest names a variable instance.
        file->index = index & 0xFFFF;
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace

// A pinned file wins over every name, weight and slant. The settings lock is released before
// fontconfig is asked, so pinning never waits on a lookup.
bool resolveFace(std::wstring const & faceName, LONG weight, bool italic, FontFile * file) {
    {
        Settings & s = settings();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.pinned) {
            *file = s.pinnedFile;
            return true;
        }
    }
    return askFontconfig(narrow(faceName), weight, italic, file);
}

std::shared_ptr<FontFace> openFont(LOGFONTW const & font) {
    size_t length = 0;
    while (length < LF_FACESIZE && font.lfFaceName[length]) ++length;
    FontFile file;
    if (!resolveFace(std::wstring(font.lfFaceName, length), font.lfWeight, font.lfItalic != 0, &file))
        return nullptr;
    // The face is sized from the logical height at the current dpi.
    return FontFace::open(file.path, file.index, font.lfHeight, currentDpi());
}

void shareFontconfig() { gFontconfigShared = true; }

int currentDpi() { return settings().dpi.load(); }

std::wstring widen(char const * text, int count, std::vector<size_t> * starts) {
    std::wstring out;
    if (!text) return out;
    size_t length = 0;
    // A count of zero or more is a byte count, zero bytes included; only a negative count stops at
    // the first zero.
    if (count < 0)
        while (text[length]) ++length;
    else
        length = static_cast<size_t>(count);
    auto const * s = reinterpret_cast<unsigned char const *>(text);
    size_t i = 0;
    while (i < length) {
        uint32_t code;
        size_t n = platform::win32::decodeUtf8(s + i, length - i, &code);
        // Overlong forms, surrogates and values past the last code point are no characters.
        if ((n == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (n == 4 && (code < 0x10000 || code > 0x10FFFF))) {
            // The decoded value is dropped and its first byte becomes one character by itself. For
            // example, if ED A0 80 decodes to U+D800, then U+00ED is emitted and decoding resumes
            // at A0.
            code = s[i];
            n = 1;
        }
        // One entry is pushed per character, so starts[k] is the byte offset of out[k].
        if (starts) starts->push_back(i);
        out.push_back(static_cast<wchar_t>(code));
        i += n;
    }
    return out;
}

std::string narrow(std::wstring const & text) {
    std::string out;
    for (wchar_t wc : text) {
        uint32_t c = static_cast<uint32_t>(wc);
        // Each element is encoded on its own. Values past U+10FFFF and every surrogate half,
        // paired or not, become U+FFFD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        platform::win32::appendUtf8(out, c);
    }
    return out;
}

std::wstring wideText(wchar_t const * text, int count) {
    if (!text) return std::wstring();
    // A negative count means zero-terminated; otherwise exactly count elements are taken, zeros
    // included.
    if (count < 0) return std::wstring(text);
    return std::wstring(text, static_cast<size_t>(count));
}

}  // namespace text

namespace testing {
namespace text {

// Until unpinFontFile, every resolveFace returns this path and face index whatever it is asked
// for.
void pinFontFile(std::string const & path, int faceIndex) {
    auto & s = platform::text::settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pinned = true;
    s.pinnedFile.path = path;
    s.pinnedFile.index = faceIndex;
}

void unpinFontFile() {
    auto & s = platform::text::settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pinned = false;
    s.pinnedFile = platform::text::FontFile();
}

// Non-positive values restore the default of 96.
void setDpi(int value) { platform::text::settings().dpi = value > 0 ? value : 96; }

int dpi() { return platform::text::currentDpi(); }

}  // namespace text
}  // namespace testing
}  // namespace platform
