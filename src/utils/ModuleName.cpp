#include "utils/ModuleName.h"

#include <windows.h>

// Asks Windows for the executable's full path and strips it down to the bare file name.
std::string get_module_name() {
    // Grown until the whole path fits: paths here may exceed MAX_PATH.
    std::string path(MAX_PATH, '\0');
    for (;;) {
        DWORD length = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::string();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // A length equal to the buffer size means the path was cut; double and retry.
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    // Only the last extension goes: run.game.exe gives run.game.
    if (dot != std::string::npos) name.erase(dot);
    return name;
}
