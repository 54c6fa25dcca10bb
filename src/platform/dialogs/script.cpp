/*
 * Keeps one process-wide script of queued answers for the file, colour and folder dialogs, plus a
 * log of every call each dialog received. Test code queues confirmations or cancels through the
 * testing functions, and the dialogs functions record the incoming call and pop the next answer in
 * first-in, first-out order. Every access goes through the single Script instance under its one
 * mutex, so dialogs and tests may run on different threads. resetDialogs empties the queues and
 * logs and also resets the dialog boxes.
 */
#include "dialogs/script.h"
#include "dialogs/dialog_host.h"

#include <deque>
#include <mutex>

namespace platform {
namespace {

// One answer queue and one call log per dialog kind, all guarded by lock.
struct Script {
    std::mutex lock;
    std::deque<dialogs::Answer> file, colour, folder;
    std::vector<testing::FileDialogCall> fileCalls;
    std::vector<testing::ColorDialogCall> colourCalls;
    std::vector<testing::FolderDialogCall> folderCalls;
};

Script & script() {
    static Script * instance = new Script;  // outlives static destructors
    return *instance;
}

// Pops the oldest scripted answer; an empty queue yields a default Answer with confirmed false, so
// an unscripted dialog looks exactly like a scripted cancel.
dialogs::Answer take(std::deque<dialogs::Answer> & answers) {
    if (answers.empty()) return dialogs::Answer();  // cancelled
    dialogs::Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

// File and folder answers carry colour 0, and colour answers carry an empty text.
dialogs::Answer confirmation(std::string const & text, COLORREF colour) {
    dialogs::Answer answer;
    answer.confirmed = true;
    answer.text = text;
    answer.colour = colour;
    return answer;
}

}  // namespace

namespace dialogs {

Answer answerFileDialog(testing::FileDialogCall const & call) {
    Script & s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    // The call is logged before the answer is taken, so it is recorded even when no answer was
    // queued.
    s.fileCalls.push_back(call);
    return take(s.file);
}

Answer answerColorDialog(testing::ColorDialogCall const & call) {
    Script & s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    s.colourCalls.push_back(call);
    return take(s.colour);
}

Answer answerFolderDialog(testing::FolderDialogCall const & call) {
    Script & s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    s.folderCalls.push_back(call);
    return take(s.folder);
}

}  // namespace dialogs

namespace testing {

void scriptFileDialogAnswer(std::string const & path) {
    Script & s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    s.file.push_back(confirmation(path, 0));
}

void scriptColorDialogAnswer(COLORREF colour) {
    Script & s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    s.colour.push_back(confirmation(std::string(), colour));
}

void scriptFolderDialogAnswer(std::string const & path) {
    Script & s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    s.folder.push_back(confirmation(path, 0));
}

void scriptFileDialogCancel() {
    Script & s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    s.file.push_back(dialogs::Answer());
}

void scriptColorDialogCancel() {
    Script & s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    s.colour.push_back(dialogs::Answer());
}

void scriptFolderDialogCancel() {
    Script & s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    s.folder.push_back(dialogs::Answer());
}

// Returns a copy taken under the lock, so the caller can inspect it while dialogs keep appending.
std::vector<FileDialogCall> fileDialogCalls() {
    Script & s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.fileCalls;
}

std::vector<ColorDialogCall> colorDialogCalls() {
    Script & s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.colourCalls;
}

std::vector<FolderDialogCall> folderDialogCalls() {
    Script & s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.folderCalls;
}

void resetDialogs() {
    Script & s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    s.file.clear();
    s.colour.clear();
    s.folder.clear();
    s.fileCalls.clear();
    s.colourCalls.clear();
    s.folderCalls.clear();
    // Runs while the script's lock is still held.
    dialogs::resetDialogBoxes();
}

}  // namespace testing
}  // namespace platform
