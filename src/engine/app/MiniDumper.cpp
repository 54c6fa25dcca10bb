#include "engine/app/MiniDumper.h"

#include <dbghelp.h>

#include <cstring>
#include <string>

namespace {

// The process's application name: a heap copy that lives until the process
// ends, so the filter can read it at any moment.
char * applicationName = nullptr;

typedef BOOL (WINAPI * MiniDumpWriteDumpFunction)(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE dumpType,
                                                  PMINIDUMP_EXCEPTION_INFORMATION exceptionParam,
                                                  PMINIDUMP_USER_STREAM_INFORMATION userStreamParam,
                                                  PMINIDUMP_CALLBACK_INFORMATION callbackParam);

// What the filter needs, found when the dumper is made: the filter may run
// where nothing can be allocated or loaded (inside a fatal-signal handler),
// so it only reads the time, builds the name in a fixed buffer and writes.
struct DumpPlan {
    MiniDumpWriteDumpFunction writeDump = nullptr;
    char directory[MAX_PATH] = {};  // the executable's, with its separator; empty when unknown
    char temporary[MAX_PATH] = {};  // the system's temporary directory
};
DumpPlan plan;

// The executable's full path, or empty when it cannot be read. Grown until
// the whole path fits, so a long path is never cut.
std::string executablePath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        DWORD length = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::string();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Everything up to and including the last separator; either separator counts,
// since the executable's path may use '/'.
std::string directoryOf(std::string const & path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The system's temporary directory, asked for its length first so that a
// long one is not cut; "c:\temp\" when there is none.
std::string temporaryDirectory() {
    DWORD needed = GetTempPathA(0, nullptr);
    if (needed == 0) return "c:\\temp\\";
    std::string buffer(needed, '\0');
    DWORD length = GetTempPathA(needed, &buffer[0]);
    if (length == 0 || length >= needed) return "c:\\temp\\";
    buffer.resize(length);
    return buffer;
}

HMODULE loadDebugHelp(std::string const & executableDirectory) {
    HMODULE module = nullptr;
    if (!executableDirectory.empty()) module = LoadLibraryA((executableDirectory + "DBGHELP.DLL").c_str());
    if (!module) module = LoadLibraryA("DBGHELP.DLL");
    return module;
}

// A directory that fits a path buffer with room for a file name, or empty.
void keepDirectory(char (&out)[MAX_PATH], std::string const & directory) {
    out[0] = 0;
    if (directory.size() < MAX_PATH / 2) std::memcpy(out, directory.c_str(), directory.size() + 1);
}

// Appends text to a path buffer; false when it does not fit.
bool append(char * path, size_t & used, char const * text) {
    for (; *text; ++text) {
        if (used + 1 >= MAX_PATH) return false;
        path[used++] = *text;
    }
    path[used] = 0;
    return true;
}

bool appendTwoDigits(char * path, size_t & used, int value) {
    char const digits[3] = {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10), 0};
    return append(path, used, digits);
}

// directory + application name + "-crash-YY_MM_DD-hh_mm-ss.dmp" from the
// current UTC time; false when it does not fit.
bool dumpPath(char (&path)[MAX_PATH], char const * directory) {
    SYSTEMTIME now;
    GetSystemTime(&now);
    size_t used = 0;
    path[0] = 0;
    return append(path, used, directory) && append(path, used, applicationName ? applicationName : "Application") &&
           append(path, used, "-crash-") && appendTwoDigits(path, used, now.wYear % 100) && append(path, used, "_") &&
           appendTwoDigits(path, used, now.wMonth) && append(path, used, "_") && appendTwoDigits(path, used, now.wDay) &&
           append(path, used, "-") && appendTwoDigits(path, used, now.wHour) && append(path, used, "_") &&
           appendTwoDigits(path, used, now.wMinute) && append(path, used, "-") &&
           appendTwoDigits(path, used, now.wSecond) && append(path, used, ".dmp");
}

HANDLE createDump(char const * directory) {
    char path[MAX_PATH];
    if (!dumpPath(path, directory)) return INVALID_HANDLE_VALUE;
    return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

MiniDumper::MiniDumper(char const * name) {
    char const * text = name ? name : "Application";
    size_t length = std::strlen(text);
    char * copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    delete[] applicationName;
    applicationName = copy;

    std::string const directory = directoryOf(executablePath());
    keepDirectory(plan.directory, directory);
    keepDirectory(plan.temporary, temporaryDirectory());
    plan.writeDump = nullptr;
    if (HMODULE debugHelp = loadDebugHelp(directory))
        plan.writeDump = reinterpret_cast<MiniDumpWriteDumpFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(debugHelp, "MiniDumpWriteDump")));
    SetUnhandledExceptionFilter(&MiniDumper::topLevelFilter);
}

MiniDumper::~MiniDumper() {}

LONG WINAPI MiniDumper::topLevelFilter(EXCEPTION_POINTERS * exceptionInfo) {
    if (!plan.writeDump) return EXCEPTION_CONTINUE_SEARCH;
    // Beside the executable first; where that cannot be written, in the
    // temporary directory.
    HANDLE file = plan.directory[0] ? createDump(plan.directory) : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE && plan.temporary[0]) file = createDump(plan.temporary);
    if (file == INVALID_HANDLE_VALUE) return EXCEPTION_CONTINUE_SEARCH;

    MINIDUMP_EXCEPTION_INFORMATION exception;
    exception.ThreadId = GetCurrentThreadId();
    exception.ExceptionPointers = exceptionInfo;
    exception.ClientPointers = FALSE;
    BOOL written =
        plan.writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &exception, nullptr, nullptr);
    CloseHandle(file);
    return written ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}
