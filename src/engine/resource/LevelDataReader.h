#pragma once
// Reads a level-data file (versions 1.0 to 1.7 of the layout) into a
// data::CLevelData.
#include <cstdint>
#include <memory>

#include "brelix/binary_reader.h"
#include "engine/resource/LevelData.h"

class CLevelDataReader : public brelix::binary_reader {
public:
    // Takes over the stream, positioned at the payload (see
    // brelix::open_input_file).
    explicit CLevelDataReader(std::unique_ptr<brelix::input_stream> stream);
    ~CLevelDataReader() override;
    CLevelDataReader(CLevelDataReader const &) = delete;
    CLevelDataReader & operator=(CLevelDataReader const &) = delete;

    // Fills a freshly constructed level. A reader reads one level: the
    // stream goes to the clip reader and is closed, so any later call is
    // brelix_error. A version above 1.7 or of another major is a
    // std::runtime_error; data that ends early is brelix_error "CLevelDataReader:
    // Unexpected end of file" (a file ending right before the clip count
    // simply has no clips). Records read before a failure stay in the level.
    void read(data::CLevelData & level);

    // As stored in the file: byte 1 the major, byte 0 the minor number; 0
    // until read.
    std::uint32_t getVersion() const { return mVersion; }

private:
    void readHead(data::SLevelRecord & record);
    void readTagged(data::STaggedLevelRecord & record);
    void readStringList(std::list<std::string> & out);
    void readRecord(data::SNotedLevelRecord & record);
    void readRecord(data::STaggedLevelRecord & record);
    void readRecord(data::SVectorLevelRecord & record);
    void readRecord(data::SLevelRecord & record);
    void readRecord(data::SExtendedLevelRecord & record);
    template <class Record>
    void readList(std::list<Record> & list, unsigned minimumBytes);

    std::unique_ptr<brelix::input_stream> mStream;
    std::uint32_t mVersion = 0;
    unsigned mMinor = 0;
};
