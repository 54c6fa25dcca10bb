#pragma once
// Writes animation sets, and single clips for other records, in the layout
// anim_reader reads.
#include "brelix/anim_data.h"
#include "brelix/binary_writer.h"

#include <memory>
#include <string>

namespace brelix {

class anim_writer : public binary_writer {
public:
    explicit anim_writer(std::unique_ptr<output_stream> stream);
    ~anim_writer() override;

    // Writes the whole payload and finishes the stream. Failures of the
    // stream reach the caller as brelix_error.
    void write_set(anim_character_set const & set);
    // One clip record; call finish after the last record.
    void write_clip(std::string const & name, anim_clip const & clip);
    // Completes the stream (see output_stream::finish).
    void finish();

private:
    void write_character(std::string const & name, anim_character const & character);
    void write_hierarchy(anim_hierarchy const & hierarchy);
    void write_bundle(std::string const & name, anim_bundle const & bundle);
    void write_count(size_t count);

    std::unique_ptr<output_stream> mStream;
};

}  // namespace brelix
