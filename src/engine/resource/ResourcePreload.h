#pragma once
// Records the resources a run of the game requests, so that a later run can
// load them up front from the written list.
//
// Process-wide: init creates the recorder, owned by Singleton<CResourcePreload>
// and deleted at exit; a later init replaces it. Every cache loader records
// through it, so it belongs to the thread that loads resources, the game's
// main thread. Tests reset it with Singleton<CResourcePreload>::mInstance.reset()
// or a new init.
//
// List format: one entry per line, the kind's letter, one blank and the id,
// each line ended by "\n". Reading skips empty lines and lines beginning
// with '#'.
#include "utils/Singleton.h"

#include <iosfwd>
#include <string>
#include <vector>

class CResourcePreload {
public:
    // The kind of a recorded resource; each value is the code of its letter.
    // A list read back may hold any other letter as well.
    enum Type : int {
        TYPE_VOLUME = '!',
        TYPE_ANIMATION_SET = 'A',
        TYPE_CUBE_TEXTURE = 'C',
        TYPE_EFFECT = 'E',
        TYPE_MESH = 'M',
        TYPE_SOUND = 'N',
        TYPE_PVS = 'P',
        TYPE_SKINNED_CHARACTER = 'S',
        TYPE_TEXTURE = 'T',
    };

    struct Entry {
        Type type;
        std::string id;
    };

    class PrecacheIterator;

    explicit CResourcePreload(bool recording);

    // Appends {type, id} while recording, unless the id is empty. Every cache
    // loader calls it at the start of a load.
    void loading(Type type, std::string const & id);
    // Groups the entries by kind, in ascending letter order; the order within
    // a kind is not kept.
    void sort();
    // Every entry in list order, in the list format.
    void write(std::ostream & out) const;

    bool isRecording() const { return mRecording; }
    std::vector<Entry> const & getEntries() const { return mEntries; }

    // Creates the process-wide recorder, destroying an earlier one.
    static void init(bool recording);
    // The process-wide recorder; throws EBaseError when init has not run.
    static CResourcePreload & instance();

    // Reads a list. A '\r' ending a line (a list saved with CRLF) is not part
    // of the id; a line of one character gives an empty id.
    static std::vector<Entry> read(std::istream & in);

private:
    bool mRecording;
    std::vector<Entry> mEntries;
};

// Defined by the library's load-time sequence, which puts it on the exit list.
template <>
std::unique_ptr<CResourcePreload> Singleton<CResourcePreload>::mInstance;
