#pragma once
// The dialogs' script, shared by the common dialogs and the shell's folder
// browser. Each call records what it was asked and takes the next answer.
#include "platform/testing/dialogs.h"

#include <string>

namespace platform {
namespace dialogs {

struct Answer {
    bool confirmed = false;
    std::string text;    // path of a file or folder answer
    COLORREF colour = 0;
};

Answer answerFileDialog(testing::FileDialogCall const & call);
Answer answerColorDialog(testing::ColorDialogCall const & call);
Answer answerFolderDialog(testing::FolderDialogCall const & call);

}  // namespace dialogs
}  // namespace platform
