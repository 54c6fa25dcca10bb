#pragma once
// Writes a data::CLevelData in the layout of version 1.7, the one
// CLevelDataReader reads back in full.
#include <memory>

#include "brelix/binary_writer.h"
#include "engine/resource/LevelData.h"

class CLevelDataWriter : public brelix::binary_writer {
public:
    // Takes over the stream (see brelix::open_output_file).
    explicit CLevelDataWriter(std::unique_ptr<brelix::output_stream> stream);
    ~CLevelDataWriter() override;
    CLevelDataWriter(CLevelDataWriter const &) = delete;
    CLevelDataWriter & operator=(CLevelDataWriter const &) = delete;

    // Writes the level and its clips and completes the file. A record whose
    // kind does not fit in 16 bits is brelix_error before anything is
    // written. A writer writes one level: any later call is brelix_error.
    void write(data::CLevelData const & level);

private:
    void writeHead(data::SLevelRecord const & record);
    void writeTagged(data::STaggedLevelRecord const & record);
    void writeStringList(std::list<std::string> const & list);
    void writeRecord(data::SNotedLevelRecord const & record);
    void writeRecord(data::STaggedLevelRecord const & record);
    void writeRecord(data::SVectorLevelRecord const & record);
    void writeRecord(data::SLevelRecord const & record);
    void writeRecord(data::SExtendedLevelRecord const & record);
    template <class Record>
    void writeList(std::list<Record> const & list);
    void writeCount(size_t count);

    std::unique_ptr<brelix::output_stream> mStream;
};
