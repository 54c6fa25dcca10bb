// The program's raw data resources.
#include "windows.h"
#include "platform/testing/windows.h"

#include <cctype>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>

namespace {

// A Name is either a 16-bit number or upper-case text. Equality compares only the field that kind
// uses.
struct Name {
    bool isNumber = true;
    WORD number = 0;
    std::string text;  // upper case
    bool operator==(Name const & other) const {
        return isNumber == other.isNumber && (isNumber ? number == other.number : text == other.text);
    }
};

Name upperName(std::string const & text) {
    Name n;
    // A name such as "#123" means number 123. A name such as "#12a", "#70000" or a bare "#" does
    // not parse and stays text.
    if (text.size() > 1 && text[0] == '#') {
        char * end = nullptr;
        unsigned long value = std::strtoul(text.c_str() + 1, &end, 10);
        if (end && *end == '\0' && value <= 0xFFFF) {
            n.number = static_cast<WORD>(value);
            return n;
        }
    }
    n.isNumber = false;
    // Upper-casing makes text lookups ignore case.
    for (char c : text) n.text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return n;
}

Name nameOf(LPCSTR name) {
    if (IS_INTRESOURCE(name)) {
        Name n;
        // An integer id travels in the pointer value itself.
        n.number = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
        return n;
    }
    return upperName(name);
}

Name nameOf(platform::testing::ResourceId const & id) {
    if (id.isNumber) {
        Name n;
        n.number = id.number;
        return n;
    }
    return upperName(id.text);
}

struct Resource {
    Name type;
    Name name;
    std::shared_ptr<std::vector<unsigned char>> bytes;
};

// std::list never moves its elements, so a resource's address serves as its HRSRC for as long as
// it stays in the list.
struct Registry {
    std::mutex lock;
    std::list<Resource> resources;
    // Data handed out stays readable after clearResources.
    std::list<std::shared_ptr<std::vector<unsigned char>>> retired;
};

Registry & registry() {
    static Registry * instance = new Registry;
    return *instance;
}

// Only the program itself, given as null or as its own handle, has resources. Any other module
// fails.
bool programModule(HMODULE module) { return module == nullptr || module == GetModuleHandleA(nullptr); }

}  // namespace

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!name || !type || !programModule(module)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    Name wantedName = nameOf(name);
    Name wantedType = nameOf(type);
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    bool typeFound = false;
    // Resources are searched in the order they were added, so a duplicate added later is never
    // found. typeFound chooses between the two error codes.
    for (Resource & res : r.resources) {
        if (!(res.type == wantedType)) continue;
        typeFound = true;
        if (res.name == wantedName) return reinterpret_cast<HRSRC>(&res);
    }
    SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// The handle is looked up again rather than dereferenced, so one from before clearResources yields
// null. The module argument is ignored.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) return nullptr;
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (Resource & res : r.resources) {
        if (reinterpret_cast<HRSRC>(&res) == resource) return res.bytes->data();
    }
    return nullptr;
}

// The "global" handle is already the data pointer.
LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) return 0;
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (Resource & res : r.resources) {
        if (reinterpret_cast<HRSRC>(&res) == resource) return static_cast<DWORD>(res.bytes->size());
    }
    return 0;
}

// There is nothing to free. The data belongs to the registry.
BOOL FreeResource(HGLOBAL) { return FALSE; }

namespace platform {
namespace testing {

void addDataResource(ResourceId type, ResourceId name, std::vector<unsigned char> const & bytes) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    Resource res;
    res.type = nameOf(type);
    res.name = nameOf(name);
    // A resource never has zero bytes of storage, so its data pointer is never null.
    res.bytes = std::make_shared<std::vector<unsigned char>>(bytes);
    res.bytes->reserve(1);
    r.resources.push_back(std::move(res));
}

void clearResources() {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Each clear adds to retired, which is never emptied.
    for (Resource & res : r.resources) r.retired.push_back(res.bytes);
    r.resources.clear();
}

}  // namespace testing
}  // namespace platform
