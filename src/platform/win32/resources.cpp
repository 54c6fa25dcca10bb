// The program's resource registry, icons and cursors.
#include "windows.h"
#include "platform/testing/windows.h"
#include "text/bitmaps.h"
#include "win32/resource_internals.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

namespace {

using platform::win32::ResourceName;
using platform::win32::resourceName;

// The bytes of one data resource. Its address is the handle that FindResourceA, LoadResource and
// LockResource pass around.
struct DataRecord {
    std::vector<unsigned char> bytes;
};

// All registered resources and every image handed out. Each function here holds lock for each
// access.
struct Registry {
    std::mutex lock;
    std::map<ResourceName, std::vector<platform::win32::MenuTemplateItem>> menus;
    std::map<ResourceName, std::vector<ACCEL>> accelerators;
    std::map<ResourceName, platform::win32::IconImage> icons;
    std::map<ResourceName, platform::win32::IconImage> cursors;
    std::map<ResourceName, platform::win32::DialogTemplate> dialogs;
    // Points into records. Registering the same type and name again points the entry at a new
    // record and leaves the old one in place.
    std::map<std::pair<ResourceName, ResourceName>, DataRecord *> data;  // by type and name
    // Data records are never freed: a locked resource stays readable, as it
    // would in a loaded module.
    std::deque<DataRecord> records;
    // Every record's address, so a handle can be checked before it is read.
    std::set<DataRecord const *> known;

    // Icons and cursors handed out, by handle, and the handle of each loaded name.
    std::map<uintptr_t, platform::win32::IconImage> images;
    // A repeated load of the same name returns the same handle; the system flag keeps the built-in
    // images apart from the program's images with the same number.
    std::map<std::tuple<bool, bool, ResourceName>, uintptr_t> loaded;  // (system, cursor, name)
    // Each new image takes the next value, stepping by 4, so handles never repeat within the
    // process.
    uintptr_t nextImage = 0x30010;
};

// Created on first use and never deleted, so calls made while static objects are being destroyed
// still find it.
Registry & registry() {
    static Registry * instance = new Registry;
    return *instance;
}

// Text ids go through resourceName, so a registered "#12" or "menu" is keyed as the number 12 or
// as "MENU", the same way lookups read names.
ResourceName idOf(platform::resources::Id const & id) {
    ResourceName n;
    if (id.isNumber) {
        n.number = id.number;
    } else {
        n = resourceName(id.text.c_str());
    }
    return n;
}

// An integer resource keeps its low word. Text is upper-cased in ASCII and every character at or
// above 0x80 becomes '?', so "main" and "MAIN" are one name.
template <class Char>
ResourceName nameOf(Char const * name) {
    ResourceName n;
    if (IS_INTRESOURCE(name)) {
        n.number = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
        return n;
    }
    std::string text;
    for (Char const * p = name; *p; ++p) {
        auto c = static_cast<uint32_t>(*p);
        text.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c < 0x80 ? c : '?'));
    }
    // "#123" names the number 123.
    if (text.size() > 1 && text[0] == '#' && text.size() <= 6 && text.find_first_not_of("0123456789", 1) == std::string::npos) {
        // At most five digits pass the check above, so stoul cannot overflow. "#70000" exceeds
        // 0xFFFF and stays the text "#70000", and "#" alone is text too.
        unsigned long value = std::stoul(text.substr(1));
        if (value <= 0xFFFF) {
            n.number = static_cast<WORD>(value);
            return n;
        }
    }
    n.isNumber = false;
    n.text = text;
    return n;
}

platform::win32::IconImage systemImage(WORD id, bool cursor) {
    platform::win32::IconImage image;
    image.width = image.height = 32;
    // The arrow points from its top-left corner; the other shapes from their middle.
    bool centred = cursor && id != 32512 && id != 32650 && id != 32651 && id != 32516;
    // Every system image is 32 by 32 with no pixels. Icons and the four cursor ids listed above
    // get hotspot 0; other cursors get 16.
    image.hotspotX = image.hotspotY = centred ? 16 : 0;
    return image;
}

bool isSystemIcon(WORD id) { return id >= 32512 && id <= 32517; }

// Only these ids load with a null instance; a text name or any other number fails with
// ERROR_RESOURCE_NAME_NOT_FOUND.
bool isSystemCursor(WORD id) {
    return (id >= 32512 && id <= 32516) || (id >= 32642 && id <= 32646) || (id >= 32648 && id <= 32651);
}

// A null instance selects the system images and the program module its registered ones; any other
// module fails. The first successful load of a (system, cursor, name) stores a copy of the image
// under a new handle, and later loads return that handle until addIcon or addCursor drops the
// program entry.
template <class Char>
HICON loadImage(HINSTANCE instance, Char const * name, bool cursor) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ResourceName n = nameOf(name);
    bool system = instance == nullptr;
    if (!system && !platform::win32::isProgramModule(instance)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto key = std::make_tuple(system, cursor, n);
    auto it = r.loaded.find(key);
    if (it != r.loaded.end()) return reinterpret_cast<HICON>(it->second);
    platform::win32::IconImage image;
    if (system) {
        if (!n.isNumber || !(cursor ? isSystemCursor(n.number) : isSystemIcon(n.number))) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        image = systemImage(n.number, cursor);
    } else {
        auto & table = cursor ? r.cursors : r.icons;
        auto found = table.find(n);
        if (found == table.end()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        image = found->second;
    }
    // The icon and cursor tables are separate, and the copy records which one it came from so that
    // GetIconInfo can report it.
    image.cursor = cursor;
    uintptr_t handle = r.nextImage;
    r.nextImage += 4;
    r.images[handle] = image;
    r.loaded[key] = handle;
    return reinterpret_cast<HICON>(handle);
}

}  // namespace

namespace platform {
namespace win32 {

ResourceName resourceName(LPCSTR name) { return nameOf(name); }
ResourceName resourceName(LPCWSTR name) { return nameOf(name); }

// Only null or the handle GetModuleHandleA gives for the main program counts.
bool isProgramModule(HMODULE module) { return module == nullptr || module == GetModuleHandleA(nullptr); }

// The template is copied out under the lock, so a later registration does not change what the
// caller got.
bool findMenuTemplate(HMODULE module, ResourceName const & name, std::vector<MenuTemplateItem> * items) {
    if (!isProgramModule(module)) return false;
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.menus.find(name);
    if (it == r.menus.end()) return false;
    *items = it->second;
    return true;
}

bool findDialogTemplate(HMODULE module, ResourceName const & name, DialogTemplate * dialog) {
    if (!isProgramModule(module)) return false;
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.dialogs.find(name);
    if (it == r.dialogs.end()) return false;
    *dialog = it->second;
    return true;
}

bool findAcceleratorTemplate(HMODULE module, ResourceName const & name, std::vector<ACCEL> * entries) {
    if (!isProgramModule(module)) return false;
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.accelerators.find(name);
    if (it == r.accelerators.end()) return false;
    *entries = it->second;
    return true;
}

// With a null image this only tests that the handle was handed out. Nothing here removes entries
// from images, so a handle stays valid for the life of the process.
bool iconImage(HICON icon, IconImage * image) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.images.find(reinterpret_cast<uintptr_t>(icon));
    if (it == r.images.end()) return false;
    if (image) *image = it->second;
    return true;
}

}  // namespace win32
}  // namespace platform

// Only the program module has resources, and the HRSRC is the record's address. On a miss, all
// data entries are scanned to tell an unknown type from an unknown name of a known type.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!platform::win32::isProgramModule(module)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    ResourceName t = nameOf(type), n = nameOf(name);
    auto it = r.data.find({t, n});
    if (it == r.data.end()) {
        bool typeKnown = false;
        for (auto const & entry : r.data) typeKnown = typeKnown || entry.first.first == t;
        SetLastError(typeKnown ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(it->second);
}

namespace {
// Membership in known is checked before any read, so an unrelated pointer yields null without
// being dereferenced. It takes the lock itself, so callers must not hold it.
DataRecord const * recordOf(void const * handle) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto const * record = static_cast<DataRecord const *>(handle);
    return r.known.count(record) ? record : nullptr;
}
}  // namespace

// The module is ignored; a valid HRSRC comes back unchanged as the HGLOBAL, since both are record
// addresses.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    DataRecord const * record = recordOf(resource);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<DataRecord *>(record);
}

// Unlike LoadResource and SizeofResource, an unknown handle sets no error here. The pointer stays
// usable because records are never freed, even by clearResources.
LPVOID LockResource(HGLOBAL data) {
    DataRecord const * record = recordOf(data);
    if (!record) return nullptr;
    // An empty resource still locks to a valid address.
    static unsigned char empty = 0;
    return record->bytes.empty() ? &empty : const_cast<unsigned char *>(record->bytes.data());
}

// Returns 0 both for an empty resource and for an unknown handle; only the unknown handle sets
// ERROR_INVALID_HANDLE.
DWORD SizeofResource(HMODULE, HRSRC resource) {
    DataRecord const * record = recordOf(resource);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(record->bytes.size());
}

// Nothing is released; records live as long as the process.
BOOL FreeResource(HGLOBAL) { return FALSE; }

HICON LoadIconA(HINSTANCE instance, LPCSTR name) { return loadImage(instance, name, false); }
HICON LoadIconW(HINSTANCE instance, LPCWSTR name) { return loadImage(instance, name, false); }
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) { return loadImage(instance, name, true); }
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) { return loadImage(instance, name, true); }

// Only the handle is checked. The image stays registered, so the handle stays valid and a later
// load of the same name returns it again.
BOOL DestroyIcon(HICON icon) {
    if (!platform::win32::iconImage(icon, nullptr)) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

// Builds new bitmaps from images of 1 to 1024 pixels on each side. A pixel with alpha 0 is
// transparent, with mask all ones and colour 0; any other alpha puts the pixel in colour with mask
// 0. Pixels missing from image.pixels keep mask all ones and colour 0.
BOOL GetIconInfo(HICON icon, PICONINFO info) {
    platform::win32::IconImage image;
    if (!info || !platform::win32::iconImage(icon, &image) || image.width <= 0 || image.height <= 0 ||
        image.width > 1024 || image.height > 1024) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t const count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<uint32_t> colour(count, 0);
    // A 32-by-32 monochrome image has count 1024 and a 2048-entry mask, made into a 32-by-64
    // bitmap with the colour half below; no colour bitmap is made for it.
    std::vector<uint32_t> mask(count * (image.monochrome ? 2 : 1), 0xFFFFFFFF);
    for (size_t i = 0; i < count && i < image.pixels.size(); ++i) {
        uint32_t pixel = image.pixels[i];
        bool transparent = (pixel >> 24) == 0;
        mask[i] = transparent ? 0xFFFFFFFF : 0;
        colour[i] = transparent ? 0 : pixel;
        // A monochrome image keeps its colour in the mask's lower half.
        if (image.monochrome) mask[count + i] = (colour[i] & 0x00FFFFFF) ? 0xFFFFFFFF : 0;
    }
    // Lower-half entries past the supplied pixels get 0, as transparent pixels do in the loop.
    if (image.monochrome)
        for (size_t i = image.pixels.size(); i < count; ++i) mask[count + i] = 0;
    HBITMAP maskBitmap =
        platform::text::createBitmap(image.width, image.height * (image.monochrome ? 2 : 1), 1, mask.data());
    HBITMAP colourBitmap = image.monochrome ? nullptr : platform::text::createBitmap(image.width, image.height, 32, colour.data());
    // If either bitmap fails, the other is deleted and info is left untouched.
    if (!maskBitmap || (!image.monochrome && !colourBitmap)) {
        if (maskBitmap) DeleteObject(maskBitmap);
        if (colourBitmap) DeleteObject(colourBitmap);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    info->fIcon = image.cursor ? FALSE : TRUE;
    // An icon reports its centre as the hotspot whatever hotspotX says, e.g. 16,16 for 32 by 32; a
    // cursor reports its own hotspot.
    info->xHotspot = image.cursor ? static_cast<DWORD>(image.hotspotX) : static_cast<DWORD>(image.width / 2);
    info->yHotspot = image.cursor ? static_cast<DWORD>(image.hotspotY) : static_cast<DWORD>(image.height / 2);
    info->hbmMask = maskBitmap;
    info->hbmColor = colourBitmap;
    return TRUE;
}

namespace platform {
namespace resources {

// An integer resource keeps its word and has empty text; a string is copied as given, and idOf
// folds its case later.
Id::Id(char const * name)
    : isNumber(IS_INTRESOURCE(name)),
      number(isNumber ? static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)) : 0),
      text(isNumber ? "" : name) {}

// Registering a name again replaces its template.
void addMenu(Id id, std::vector<MenuItem> const & items) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.menus[idOf(id)] = items;
}

void addAccelerators(Id id, std::vector<ACCEL> const & entries) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.accelerators[idOf(id)] = entries;
}

// Dropping the program's cached handle makes the next LoadIcon hand out a new handle for the new
// image; handles already given out keep the old image.
void addIcon(Id id, Image const & image) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    ResourceName n = idOf(id);
    r.icons[n] = image;
    r.loaded.erase(std::make_tuple(false, false, n));
}

void addCursor(Id id, Image const & image) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    ResourceName n = idOf(id);
    r.cursors[n] = image;
    r.loaded.erase(std::make_tuple(false, true, n));
}

void addDialog(Id id, Dialog const & dialog) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.dialogs[idOf(id)] = dialog;
}

// Records live in a deque, whose push_back keeps the addresses of earlier elements, so handles
// taken before stay valid.
void addData(Id type, Id name, std::vector<unsigned char> const & bytes) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.records.push_back(DataRecord{bytes});
    DataRecord * record = &r.records.back();
    r.known.insert(record);
    // A repeated type and name now points at the new record; the old record stays in known and can
    // still be read through old handles.
    r.data[{idOf(type), idOf(name)}] = record;
}

}  // namespace resources

namespace testing {

// Forgets every registered resource and the cached handles of program images, but keeps the cache
// of system images. records, known and images are kept, so handles already given out still
// resolve.
void clearResources() {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.menus.clear();
    r.accelerators.clear();
    r.icons.clear();
    r.cursors.clear();
    r.dialogs.clear();
    r.data.clear();
    // erase returns the next iterator, so entries with the system flag are stepped over and all
    // others are removed.
    for (auto it = r.loaded.begin(); it != r.loaded.end();)
        it = std::get<0>(it->first) ? std::next(it) : r.loaded.erase(it);
}

}  // namespace testing
}  // namespace platform
