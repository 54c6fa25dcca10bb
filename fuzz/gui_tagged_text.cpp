// Cuts arbitrary text (16-bit units, little-endian) into tagged paragraphs.
// Nothing may crash or hang, and every paragraph must lie inside the text.
#include "engine/gui/widgets/ParagraphList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
    gui::ParagraphList list;
    list.setText(text.data(), static_cast<unsigned>(text.size()));
    wchar_t const * begin = list.getText().data();
    wchar_t const * end = begin + list.getText().size();
    for (gui::Paragraph const & p : list.getParagraphs()) {
        if (p.length < 0 || p.text < begin || p.text + p.length > end) std::abort();
        for (int i = 0; i < p.length; ++i)
            if (p.text[i] == L'\n') std::abort();
    }
    if (list.getParagraphs().size() > text.size() + 1) std::abort();
    return 0;
}
