#include "engine/text/StringTable.h"

#include "utils/Utf8.h"

#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace {

char const kUtf8Mark[] = "\xEF\xBB\xBF";
char const kSeparators[] = "\t =";

std::runtime_error lineError(int line, std::string const & text) {
    return std::runtime_error("(" + std::to_string(line) + "): " + text);
}

enum class ByteOrderMark { None, Utf8, Utf16LittleEndian, Utf16BigEndian };

// Takes a byte-order mark off the stream. Bytes that only begin like one (an
// 8-bit file may start with 0xEF or 0xFF) are left in `taken`, as a stream
// cannot be relied on to take back more than one byte.
ByteOrderMark readByteOrderMark(std::istream & in, std::string & taken) {
    auto next = [&](int byte) {
        if (in.peek() != byte) return false;
        taken += static_cast<char>(in.get());
        return true;
    };
    ByteOrderMark mark = ByteOrderMark::None;
    if (next(0xEF)) {
        if (next(0xBB) && next(0xBF)) mark = ByteOrderMark::Utf8;
    } else if (next(0xFF)) {
        if (next(0xFE)) mark = ByteOrderMark::Utf16LittleEndian;
    } else if (next(0xFE)) {
        if (next(0xFF)) mark = ByteOrderMark::Utf16BigEndian;
    }
    return mark;
}

std::string unescape(std::string const & value, int line) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        char const c = value[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == value.size()) throw lineError(line, "escape symbol at end of line");
        switch (value[i]) {
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            default: throw lineError(line, "unknown escape character");
        }
    }
    return out;
}

std::wstring decodeUtf8(std::string const & bytes, int line) {
    std::wstring text;
    char const * pos = bytes.data();
    char const * const end = pos + bytes.size();
    while (pos < end) {
        std::uint32_t cp = 0;
        switch (utf8::decode(pos, end, cp)) {
            case utf8::DecodeResult::Ok: text += static_cast<wchar_t>(cp); break;
            case utf8::DecodeResult::BadLeadByte: throw lineError(line, "invalid UTF-8 lead byte");
            case utf8::DecodeResult::CutShort: throw lineError(line, "UTF-8 sequence cut short at end of value");
        }
    }
    return text;
}

std::wstring widenBytes(std::string const & bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (char c : bytes) text += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return text;
}

// An 8-bit table reads each byte as one character, so characters up to U+00FF
// go back as single bytes; anything wider can only be written as UTF-8.
std::string escape(std::wstring const & text, bool utf8) {
    std::string out;
    for (wchar_t c : text) {
        switch (c) {
            case L'\\': out += "\\\\"; break;
            case L'\n': out += "\\n"; break;
            case L'\t': out += "\\t"; break;
            default:
                if (!utf8 && c >= 0 && c <= 0xFF) out += static_cast<char>(static_cast<unsigned char>(c));
                else utf8::encode(static_cast<std::uint32_t>(c), out);
                break;
        }
    }
    return out;
}

}  // namespace

CStringTable::CStringTable(bool utf8) : mDefaultMsg(L"**NONE**"), mUtf8(utf8) {}

CStringTable::~CStringTable() = default;

void CStringTable::read(std::istream & in) {
    std::string taken;
    ByteOrderMark const mark = readByteOrderMark(in, taken);
    if (mUtf8 && mark != ByteOrderMark::Utf8) throw std::runtime_error("Only suports BOM UTF8 laguage definitions");
    // Read byte by byte, UTF-16 text would come in as lines of NULs and halves.
    if (mark == ByteOrderMark::Utf16LittleEndian)
        throw std::runtime_error("UTF-16 text (byte-order mark FF FE) is not supported");
    if (mark == ByteOrderMark::Utf16BigEndian)
        throw std::runtime_error("UTF-16 text (byte-order mark FE FF) is not supported");
    // The first line starts with whatever the probe took that was no mark.
    if (mark == ByteOrderMark::Utf8) taken.clear();

    std::locale const & classic = std::locale::classic();
    std::string line;
    int lineNumber = 0;
    while (!taken.empty() || (in.good() && !in.eof())) {
        line.clear();
        if (in.good()) std::getline(in, line);
        line.insert(0, taken);
        taken.clear();
        ++lineNumber;

        // Files written on Windows end their lines with CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();

        std::size_t start = 0;
        while (start < line.size() && std::isspace(line[start], classic)) ++start;
        if (start == line.size() || line[start] == '#') continue;
        line.erase(0, start);

        std::size_t const idEnd = line.find_first_of(kSeparators);
        if (idEnd == std::string::npos) throw lineError(lineNumber, "failed to track end of id");
        std::string id;
        std::istringstream idStream(line.substr(0, idEnd));
        if (!(idStream >> id)) throw lineError(lineNumber, "failed to read id or id equals 0");

        std::size_t const valueStart = line.find_first_not_of(kSeparators, idEnd);
        std::string const raw = valueStart == std::string::npos ? std::string() : line.substr(valueStart);
        std::string const bytes = unescape(raw, lineNumber);
        std::wstring text = mUtf8 ? decodeUtf8(bytes, lineNumber) : widenBytes(bytes);

        if (!mMessages.emplace(id, std::move(text)).second)
            throw lineError(lineNumber, "duplicate string id '" + id + "'");
    }
}

void CStringTable::write(std::ostream & out, std::string separator) const {
    // Written so that the table reads its own output back unchanged.
    if (mUtf8) out << kUtf8Mark;
    for (auto const & entry : mMessages) out << entry.first << separator << escape(entry.second, mUtf8) << std::endl;
}

std::wstring const & CStringTable::getById(std::string const & id) const {
    auto const it = mMessages.find(id);
    return it == mMessages.end() ? mDefaultMsg : it->second;
}
