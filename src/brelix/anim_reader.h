#pragma once
// Reads animation sets, and the clips stored with other records, from a
// binary data stream. Progress lines go to standard output while verbose.
#include "brelix/anim_data.h"
#include "brelix/binary_reader.h"

#include <memory>
#include <string>

namespace brelix {

class anim_reader : public binary_reader {
public:
    explicit anim_reader(std::unique_ptr<input_stream> stream);
    ~anim_reader() override;

    // Fills set from the stream. A stream that ends early or fails reaches
    // the caller as brelix_error; what was read before stays in the set.
    virtual void read_set(anim_character_set & set);
    // One clip record; returns the clip's name.
    std::string read_clip(anim_clip & clip);

    bool verbose = true;

private:
    std::string read_character(anim_character & character);
    void read_hierarchy(anim_hierarchy & hierarchy);
    std::string read_bundle(anim_bundle & bundle, anim_clip & clip);
    void read_element(anim_bundle & bundle, anim_clip & clip);

    std::unique_ptr<input_stream> mStream;
};

}  // namespace brelix
