// The token list the parser reads, and the preprocessor's entry.
#include "d3dx9/effect/effect_source.h"
#include "d3dx9/effect/effect_source_internal.h"

#include <windows.h>

#include <algorithm>

namespace platform {
namespace d3dx9 {
namespace effect {

// An empty file name is printed as "memory", so text given from memory still reads as "memory(3):
// error: ...".
SourceError::SourceError(std::string const & file, int line, std::string const & message)
    : std::runtime_error((file.empty() ? std::string("memory") : file) + "(" + std::to_string(line) +
                         "): error: " + message) {}

Token TokenList::view(Stored const & t) const {
    Token out;
    out.kind = static_cast<Token::Kind>(t.kind);
    out.text = textOf(t);
    // The file is the last whose lines begin before the place.
    size_t const files = files_.size();
    // Most tokens lie in the same file as the one before, so the file found last time is tried
    // first; it holds when its base is below the place and the next file's base, if any, is not.
    size_t found = lastFile_;
    bool const cached = found < files && files_[found].base < t.place &&
                        (found + 1 == files || t.place <= files_[found + 1].base);
    if (!cached) {
        size_t low = 0, high = files;   // files_[low - 1] is below the place, files_[high] is not
        while (low < high) {
            size_t const middle = low + (high - low) / 2;
            if (files_[middle].base < t.place)
                low = middle + 1;
            else
                high = middle;
        }
        if (low == 0) return out;
        found = lastFile_ = low - 1;
    }
    out.file = files_[found].name;
    out.line = static_cast<int>(t.place - files_[found].base);
    return out;
}

Token TokenList::operator[](size_t i) const {
    // Any index at or past count_ gives the End token, placed at the file and line that run
    // recorded.
    if (i < count_) return view(at(i));
    Token end;
    end.kind = Token::End;
    end.text = "end of file";
    end.file = files_.empty() ? std::string_view() : std::string_view(files_[endFile_].name);
    end.line = endLine_;
    return end;
}

std::string TokenList::spelling(size_t i) const {
    Token const t = (*this)[i];
    if (t.kind != Token::String) return std::string(t.text);
    // Only the six listed characters are escaped again; every other byte is copied as it is.
    std::string out = "\"";
    for (char c : t.text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c; break;
        }
    }
    return out + "\"";
}

void TokenList::push(Stored const & t) {
    // The slot is count_ modulo 65536. Slot 0 means the last block is full or there is none, so a
    // new block is added; earlier blocks never move, so at() references stay valid.
    size_t const slot = count_ & ((size_t(1) << kBlockBits) - 1);
    if (slot == 0) {
        blocks_.emplace_back(new Stored[size_t(1) << kBlockBits]);
        block_ = blocks_.back().get();
    }
    block_[slot] = t;
    ++count_;
}

TokenList preprocess(std::string text, std::string const & file, D3DXMACRO const * defines) {
    TokenList list;
    Preprocessor preprocessor(list);
    // Defines go first, so their files come before the effect's; run then takes files_.size() as
    // the effect's file index for the End token.
    preprocessor.define(defines);
    preprocessor.run(std::move(text), file);
    return list;
}

bool readSourceFile(std::string const & path, std::string & text, size_t limit) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    bool ok = low != INVALID_FILE_SIZE;
    if (ok) {
        // Of a larger file, one byte past the limit tells the caller.
        UINT64 const size = (UINT64(high) << 32) | low;
        // The read is capped at limit + 1 bytes and kept within a DWORD. Example: with limit 100,
        // a 5000-byte file reads 101 bytes and a 50-byte file reads 50.
        DWORD const wanted = static_cast<DWORD>(std::min<UINT64>(size, std::min<UINT64>(limit, 0xFFFFFFFEu) + 1));
        text.assign(wanted, '\0');
        DWORD read = 0;
        // An empty file skips the read; a short read counts as failure.
        ok = wanted == 0 || (ReadFile(file, &text[0], wanted, &read, nullptr) && read == wanted);
    }
    CloseHandle(file);
    return ok;
}

std::string sourceFileFailure() {
    // Reads GetLastError, so it must be called right after the failed readSourceFile, before any
    // other system call.
    return GetLastError() == ERROR_CANT_ACCESS_FILE ? ": not a regular file" : "";
}

}  // namespace effect
}  // namespace d3dx9
}  // namespace platform
