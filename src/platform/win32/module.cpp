#include "windows.h"
#include "platform/testing/modules.h"
#include "win32/module_internals.h"
#include "win32/utf8.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace {

struct BuiltinModule {
    std::string name;  // upper case
    std::map<std::string, FARPROC> exports;
    bool hidden = false;
    int loadCount = 0;
};

struct ModuleRegistry {
    std::mutex lock;
    std::map<std::string, BuiltinModule> modules;  // keyed by upper-case name
};

ModuleRegistry & registry() {
    // Allocated once and never deleted, so the registry stays usable from code that runs during
    // static destruction.
    static ModuleRegistry * instance = new ModuleRegistry;
    return *instance;
}

// Folds only ASCII a-z; other bytes, UTF-8 sequences included, pass unchanged, so names compare
// without case only in ASCII.
std::string upper(std::string s) {
    for (char & c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

std::string baseName(std::string const & path) {
    // Either slash separates directories: "C:\\sys/dbghelp.dll" yields "dbghelp.dll"; a name
    // without one is returned whole.
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The process's own module handle; any distinct non-null value will do.
int selfModuleTag;
HMODULE selfModule() { return reinterpret_cast<HMODULE>(&selfModuleTag); }

std::string exePath() {
    char buffer[4096];
    // readlink does not terminate the buffer, so its returned length builds the string; failure
    // gives an empty string, which callers treat as not found.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

namespace platform {
namespace win32 {
void registerBuiltinModule(char const * fileName, char const * procName, FARPROC proc) {
    ModuleRegistry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // operator[] creates the entry on first registration; later calls for the same name add to its
    // exports, and a null procName registers the module with none.
    BuiltinModule & m = r.modules[upper(fileName)];
    m.name = upper(fileName);
    if (procName) m.exports[procName] = proc;
}
}  // namespace win32

namespace testing {
void hideBuiltinModule(char const * fileName, bool hidden) {
    ModuleRegistry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.modules.find(upper(fileName));
    if (it != r.modules.end()) it->second.hidden = hidden;
}
}  // namespace testing
}  // namespace platform

// A bare name is searched among the built-in modules. A name with a
// directory must exist as a file there, as the system loader would require;
// it then stands for the built-in module of the same file name.
HMODULE LoadLibraryA(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name = fileName;
    std::string base = baseName(name);
    // A name with a directory part must be a regular file on the host, with backslashes turned
    // into slashes, yet only its base name selects the module.
    if (base != name) {
        std::string local = name;
        for (char & c : local) if (c == '\\') c = '/';
        struct stat st;
        if (stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    }
    ModuleRegistry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.modules.find(upper(base));
    if (it == r.modules.end() || it->second.hidden) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++it->second.loadCount;
    // The entry's address is the handle: std::map nodes keep their address while other entries are
    // inserted, so handles stay valid as more modules register.
    return reinterpret_cast<HMODULE>(&it->second);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // Null names the process itself. Unlike LoadLibraryA, a path here is not checked on disk and
    // the load count is untouched.
    if (!moduleName) return selfModule();
    ModuleRegistry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.modules.find(upper(baseName(moduleName)));
    if (it == r.modules.end() || it->second.hidden) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&it->second);
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    ModuleRegistry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto & entry : r.modules) {
        // Matched by address, so a module hidden after loading still resolves; an unknown handle
        // or missing name ends in ERROR_PROC_NOT_FOUND.
        if (reinterpret_cast<HMODULE>(&entry.second) != module) continue;
        auto found = entry.second.exports.find(procName ? procName : "");
        if (found == entry.second.exports.end()) break;
        return found->second;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    if (module && module != selfModule()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string path = exePath();
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // For example, a 13-character path with size 10 copies 9 characters plus the terminator and
    // returns 10, the buffer size, rather than the length.
    if (path.size() >= size) {
        // Truncated and terminated, as Windows does.
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The host path is UTF-8; the wide name has a character for each code point.
    std::string narrow(MAX_PATH * 4, '\0');
    DWORD n = GetModuleFileNameA(module, &narrow[0], static_cast<DWORD>(narrow.size()));
    if (n == 0) return 0;
    std::wstring wide = platform::win32::widen(narrow.c_str());
    if (wide.size() >= size) {
        std::copy(wide.begin(), wide.begin() + (size - 1), fileName);
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(wide.begin(), wide.end(), fileName);
    fileName[wide.size()] = 0;
    return static_cast<DWORD>(wide.size());
}

LPSTR GetCommandLineA() {
    // Built once and kept for the process's lifetime: arguments joined by single spaces, any
    // holding a space wrapped in double quotes.
    static std::string * line = [] {
        auto * text = new std::string;
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string arg;
        bool first = true;
        while (std::getline(in, arg, '\0')) {
            if (!first) *text += ' ';
            first = false;
            if (arg.find(' ') != std::string::npos) *text += '"' + arg + '"';
            else *text += arg;
        }
        return text;
    }();
    return &(*line)[0];
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// -1 is the pseudo-handle value Win32 uses for the current process.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
