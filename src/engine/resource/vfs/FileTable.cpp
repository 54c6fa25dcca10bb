/*
 * Turns a volume's text table into a directory tree. CTableLines splits the table into lines. Each
 * line is a directory entry ('>' name), a step up ('<'), the end ('|'), or the first of the three
 * lines of a file entry. current is the directory being filled, and the running offset gives each
 * file where its stored bytes begin, right after the previous file's.
 */
#include "engine/resource/vfs/FileTable.h"

#include <climits>
#include <fstream>
#include <memory>
#include <new>

#include "engine/resource/vfs/Directory.h"
#include "engine/resource/vfs/Path.h"
#include "engine/resource/vfs/VFSErrors.h"

namespace vfs {
namespace {

class CTableLines {
public:
    // Only a reference is kept, so the table must outlive the reader.
    explicit CTableLines(std::string const & table) : mTable(table) {}

    // The next line without its '\n', and without a '\r' before it (tables
    // written on Windows); false when the text is used up.
    bool next(std::string & line) {
        if (mPosition >= mTable.size())
            return false;
        std::string::size_type end = mTable.find('\n', mPosition);
        if (end == std::string::npos)
            end = mTable.size();
        line.assign(mTable, mPosition, end - mPosition);
        // Stepping past the '\n' means a table ending in '\n' gives no empty last line: "a\r\nb\n"
        // yields "a" and "b".
        mPosition = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

private:
    std::string const & mTable;
    std::string::size_type mPosition = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A decimal 32-bit integer, optionally signed, with blanks around it.
bool parseInt(std::string const & text, int & value) {
    std::string::size_type i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long magnitude = 0;
    std::string::size_type const digits = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Stopping at 2147483648 keeps the sum from overflowing and still lets -2147483648
        // through; +2147483648 is refused below.
        if (magnitude > 2147483648LL)
            return false;
    }
    if (i == digits)
        return false;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i != text.size())
        return false;
    // For example, " -12 " gives -12, while "12x" and "" fail.
    long long const signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

int readSize(std::string const & line) {
    int value = 0;
    if (!parseInt(line, value))
        THROW_VFS_BAD_FILE_TABLE("Error parsing .vfs file table line '" + line + "' supposed to be an integer.");
    if (value < 0)
        THROW_VFS_BAD_FILE_TABLE("Error parsing .vfs file table line '" + line + "' - a size cannot be negative.");
    return value;
}

} // namespace

void parseFileTable(std::string const & table, CDirectory & root) {
    // Closed by its destructor, on success and on every throw alike.
    std::ofstream log("debug.log", std::ios::out | std::ios::trunc);

    // The first file starts one byte past the table's end: a 99-character table puts it at 100,
    // and the next file at 100 plus the first one's stored size.
    long long offset = static_cast<long long>(table.size()) + 1;
    CDirectory * current = &root;
    CTableLines lines(table);
    std::string line;
    while (lines.next(line)) {
        // An empty line gets kind '\0' and is treated as a file entry, whose size line then fails
        // to parse.
        char const kind = line.empty() ? '\0' : line[0];
        if (kind == '|')
            break;
        if (kind == '>') {
            // A name of at least two characters is needed; current is null after a '<' at the
            // root.
            if (line.size() < 3 || !current)
                THROW_VFS_BAD_FILE_TABLE("Error parsing .vfs file table line '" + line + "'.");
            std::string const name = lowerCase(line.substr(1));
            std::unique_ptr<CDirectory> directory;
            try {
                directory = std::make_unique<CDirectory>(current, name);
            } catch (std::bad_alloc const &) {
                THROW_VFS_BAD_FILE_TABLE("Error parsing .vfs file table line '" + line + "' - cannot create new directory");
            }
            // The new directory becomes current, so the entries that follow go into it.
            current = current->addDirectory(name, std::move(directory));
            continue;
        }
        if (kind == '<') {
            if (!current)
                THROW_VFS_BAD_FILE_TABLE("Error parsing .vfs file table line '" + line + "'.");
            // At the root this makes current null, so every later entry is refused.
            current = current->getParent();
            continue;
        }

        // A file entry: unpacked size, stored size, name.
        int const unpackedSize = readSize(line);
        std::string storedLine;
        // A missing stored-size line leaves storedLine empty, which readSize refuses.
        lines.next(storedLine);
        int const storedSize = readSize(storedLine);
        std::string nameLine;
        bool const haveName = lines.next(nameLine);
        std::string const name = lowerCase(nameLine);
        if (!haveName || !current)
            THROW_VFS_BAD_FILE_TABLE("Error parsing .vfs file table line '" + nameLine + "'.");
        // The check is done in 64 bits, so a file past INT_MAX is refused before the offset is
        // narrowed to int.
        if (offset + storedSize > INT_MAX)
            THROW_VFS_BAD_FILE_TABLE("Error parsing .vfs file table line '" + nameLine +
                                     "' - the file lies beyond the largest possible volume.");
        current->addFile(name, std::make_unique<CCompressedFile>(static_cast<int>(offset), storedSize, unpackedSize));
        log << "adding " << name << ", " << unpackedSize << " bytes" << std::endl;
        // The offsets of later files depend on this running sum, so entries must appear in the
        // order their data is stored.
        offset += storedSize;
    }
}

} // namespace vfs
