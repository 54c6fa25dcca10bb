// ShellExecute: the program is spawned directly (no command interpreter, no
// search of other directories) and not waited for; a thread of its own
// collects its exit so that it leaves nothing behind.
#include "shellapi.h"
#include "platform/testing/shell.h"
#include "win32/utf8.h"

#include <cerrno>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The environment array handed to posix_spawn, so the child starts with this process's
// environment.
extern char ** environ;

namespace {

using platform::testing::ProgramStart;

// Process-wide state behind one mutex: an optional replacement starter installed by
// setProgramStarter, and every ProgramStart that ShellExecuteW handled, in call order and whatever
// its result.
struct Starts {
    std::mutex lock;
    std::function<int(ProgramStart const &)> starter;
    std::vector<ProgramStart> record;
};

Starts & starts() {
    static Starts * instance = new Starts;  // outlives static destructors
    return *instance;
}

// Command-line splitting: white space separates arguments, double quotes
// group them, and backslashes are literal unless they come before a quote.
std::vector<std::string> splitCommandLine(std::string const & line) {
    // Example: a "b c" d\"e splits into a, b c and d"e; a lone pair of quotes yields one empty
    // argument, because the quote marks an argument as begun.
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false, quoted = false;
    for (size_t i = 0; i < line.size();) {
        char c = line[i];
        // Unquoted white space ends the current argument; a run of it adds nothing more, because
        // inArgument is already false.
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        inArgument = true;
        // A run of n backslashes before a quote gives n/2 backslashes; an even n leaves the quote
        // to toggle quoting below, an odd n makes it a literal quote that is consumed here. A run
        // not followed by a quote, as in a trailing directory separator, is kept whole.
        if (c == '\\') {
            size_t n = 0;
            while (i < line.size() && line[i] == '\\') ++n, ++i;
            if (i < line.size() && line[i] == '"') {
                current.append(n / 2, '\\');
                if (n % 2) {
                    current.push_back('"');
                    ++i;
                }
            } else {
                current.append(n, '\\');
            }
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
        } else {
            current.push_back(c);
        }
        ++i;
    }
    if (inArgument) arguments.push_back(current);
    return arguments;
}

// A leading slash or backslash, or a drive letter with a colon and a separator, counts as
// absolute; "C:x" and a bare "C:" do not, so they get a base directory put in front.
bool isAbsolute(std::string const & path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'));
}

// Maps errno values from stat and posix_spawn to ShellExecute error codes; any value not listed
// becomes SE_ERR_NOASSOC.
int errorOf(int error) {
    switch (error) {
    case ENOENT: return SE_ERR_FNF;
    case ENOTDIR: return SE_ERR_PNF;
    case EACCES:
    case EPERM: return SE_ERR_ACCESSDENIED;
    case ENOMEM: return SE_ERR_OOM;
    case ENOEXEC: return ERROR_BAD_FORMAT;
    default: return SE_ERR_NOASSOC;
    }
}

bool directoryExists(std::string const & path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Checks run before spawning so the common failures get specific codes: a missing working
// directory gives SE_ERR_PNF, a missing program comes from errno, and a directory or
// non-executable file gives SE_ERR_ACCESSDENIED. The path goes straight to posix_spawn, which does
// no PATH search.
int spawn(ProgramStart const & start) {
    std::string const directory = start.directory.empty()
                                      ? std::string()
                                      : platform::win32::hostPath(platform::win32::narrow(start.directory));
    if (!directory.empty() && !directoryExists(directory)) return SE_ERR_PNF;
    struct stat info;
    if (stat(start.program.c_str(), &info) != 0) return errorOf(errno);
    if (S_ISDIR(info.st_mode) || access(start.program.c_str(), X_OK) != 0) return SE_ERR_ACCESSDENIED;

    // argv[0] is the program path itself; the pointers borrow from start, which outlives the
    // spawn, and the trailing null ends the list as exec requires.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(start.program.c_str()));
    for (std::string const & argument : start.arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The directory change happens only in the child, so this process's working directory stays as
    // it was.
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    int const error = posix_spawn(&pid, start.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return errorOf(error);
    // The waiter captures only the pid, so it can outlive this call; it retries waitpid only when
    // a signal interrupts it.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // Any value above 32 counts as success to ShellExecuteW's caller.
    return 42;
}

}  // namespace

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT showCommand) {
    using platform::win32::narrow;
    ProgramStart start;
    start.hasOwner = owner != nullptr;
    start.verb = verb ? verb : L"";
    start.file = file ? file : L"";
    start.parameters = parameters ? parameters : L"";
    start.directory = directory ? directory : L"";
    start.showCommand = showCommand;

    std::string path = narrow(start.file);
    // Example: file tool.exe with directory C:\work becomes C:\work/tool.exe before hostPath; with
    // no directory it becomes ./tool.exe.
    if (!path.empty() && !isAbsolute(path)) {
        std::string base = start.directory.empty() ? std::string(".") : narrow(start.directory);
        path = base + "/" + path;
    }
    start.program = path.empty() ? path : platform::win32::hostPath(path);
    start.arguments = splitCommandLine(narrow(start.parameters));

    // The file check comes first, so an empty file with any verb still gives SE_ERR_FNF; only an
    // empty verb or "open" reaches a starter.
    if (start.file.empty()) {
        start.result = SE_ERR_FNF;
    } else if (!start.verb.empty() && start.verb != L"open") {
        start.result = SE_ERR_NOASSOC;
    } else {
        // The starter is copied under the lock and run outside it, so a starter that calls
        // ShellExecuteW or setProgramStarter does not block on the same non-recursive mutex.
        std::function<int(ProgramStart const &)> starter;
        {
            Starts & s = starts();
            std::lock_guard<std::mutex> guard(s.lock);
            starter = s.starter;
        }
        // An installed starter's return value becomes the result and nothing is spawned.
        start.result = starter ? starter(start) : spawn(start);
    }
    {
        Starts & s = starts();
        std::lock_guard<std::mutex> guard(s.lock);
        s.record.push_back(start);
    }
    // Last error is ERROR_SUCCESS for a result above 32, otherwise the error code itself; the
    // returned HINSTANCE carries the same number, not a module handle.
    SetLastError(start.result > 32 ? ERROR_SUCCESS : static_cast<DWORD>(start.result));
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(start.result));
}

// The widened copies live until ShellExecuteW returns, and a null argument is passed on as null
// rather than as an empty string.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCommand) {
    using platform::win32::widen;
    std::wstring const v = widen(verb), f = widen(file), p = widen(parameters), d = widen(directory);
    return ShellExecuteW(owner, verb ? v.c_str() : nullptr, file ? f.c_str() : nullptr,
                         parameters ? p.c_str() : nullptr, directory ? d.c_str() : nullptr, showCommand);
}

namespace platform {
namespace testing {

// Applies to every later call; an empty function brings back real spawning.
void setProgramStarter(std::function<int(ProgramStart const &)> starter) {
    Starts & s = starts();
    std::lock_guard<std::mutex> guard(s.lock);
    s.starter = std::move(starter);
}

// Returns a copy, so the caller can read it while other threads keep recording.
std::vector<ProgramStart> programStarts() {
    Starts & s = starts();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.record;
}

void resetProgramStarts() {
    Starts & s = starts();
    std::lock_guard<std::mutex> guard(s.lock);
    s.starter = nullptr;
    s.record.clear();
}

}  // namespace testing
}  // namespace platform
