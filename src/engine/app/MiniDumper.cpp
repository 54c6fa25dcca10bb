#include "engine/app/MiniDumper.h"

#include <dbghelp.h>

#include <cstdio>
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

// "-crash-YY_MM_DD-hh_mm-ss" from the current UTC time.
std::string crashTimeText() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    char text[64];
    std::snprintf(text, sizeof(text), "-crash-%02d_%02d_%02d-%02d_%02d-%02d", now.wYear % 100, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    return text;
}

HMODULE loadDebugHelp(std::string const & executableDirectory) {
    HMODULE module = nullptr;
    if (!executableDirectory.empty()) module = LoadLibraryA((executableDirectory + "DBGHELP.DLL").c_str());
    if (!module) module = LoadLibraryA("DBGHELP.DLL");
    return module;
}

}  // namespace

MiniDumper::MiniDumper(char const * name) {
    char const * text = name ? name : "Application";
    size_t length = std::strlen(text);
    char * copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    delete[] applicationName;
    applicationName = copy;
    SetUnhandledExceptionFilter(&MiniDumper::topLevelFilter);
}

MiniDumper::~MiniDumper() {}

LONG WINAPI MiniDumper::topLevelFilter(EXCEPTION_POINTERS * exceptionInfo) {
    std::string directory = directoryOf(executablePath());

    HMODULE debugHelp = loadDebugHelp(directory);
    if (!debugHelp) return EXCEPTION_CONTINUE_SEARCH;
    auto writeDump = reinterpret_cast<MiniDumpWriteDumpFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(debugHelp, "MiniDumpWriteDump")));
    if (!writeDump) return EXCEPTION_CONTINUE_SEARCH;

    std::string fileName = std::string(applicationName ? applicationName : "Application") + crashTimeText() + ".dmp";
    // Beside the executable first; where that cannot be written, in the
    // temporary directory.
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!directory.empty()) {
        file = CreateFileA((directory + fileName).c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        file = CreateFileA((temporaryDirectory() + fileName).c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) return EXCEPTION_CONTINUE_SEARCH;

    MINIDUMP_EXCEPTION_INFORMATION exception;
    exception.ThreadId = GetCurrentThreadId();
    exception.ExceptionPointers = exceptionInfo;
    exception.ClientPointers = FALSE;
    BOOL written = writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &exception, nullptr, nullptr);
    CloseHandle(file);
    return written ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}
