// The library opened and closed at run time by a program that does not link
// it: opening runs the load-time sequence, closing unloads it and runs the
// exit list then, in reverse order, first-use entries first.
#include "../ExitEntries.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#if defined(__SANITIZE_ADDRESS__)
#define CORE_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORE_LEAK_CHECKS 1
#endif
#endif
#if CORE_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

#include <string>
#include <vector>

class CStringTable;
class CStaticTrailsConfig;

namespace {

typedef void (*ExitHook)(char const * entry);
typedef void (*SetExitHook)(ExitHook hook);

std::vector<std::string> gReports;
void record(char const * entry) { gReports.push_back(entry); }

// The Lua states the openings created (compared, never dereferenced).
std::vector<void *> gLuaStates;

// What the load builds to live until the process ends (the Lua state, the
// platform's process-wide registries) is by design on no exit list, so an
// unloaded library leaves it behind: the leak checker ignores what the load
// allocates, and still sees whatever the exit list fails to free.
void * openLibrary() {
#if CORE_LEAK_CHECKS
    __lsan_disable();
#endif
    void * handle = dlopen(CORE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
#if CORE_LEAK_CHECKS
    __lsan_enable();
#endif
    return handle;
}

class Library {
public:
    Library() : mHandle(openLibrary()) {}
    ~Library() { close(); }

    bool isOpen() const { return mHandle != nullptr; }
    void * symbol(char const * name) const { return dlsym(mHandle, name); }
    template <class F>
    F function(char const * name) const {
        return reinterpret_cast<F>(symbol(name));
    }
    void close() {
        if (mHandle) dlclose(mHandle);
        mHandle = nullptr;
    }

private:
    void * mHandle;
};

bool stillLoaded() {
    void * handle = dlopen(CORE_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

using startuptest::kLoadTimeEntries;

// An entry point of the library that takes no arguments, named by its
// mangled name and called through its own type.
struct Call {
    char const * name;
    void (*invoke)(void * function);
};

template <class Result>
Call callReturning(char const * name) {
    return {name, [](void * function) { reinterpret_cast<Result & (*)()>(function)(); }};
}

// Opens the library, checks that the sequence ran, makes the calls and
// closes it; the reports of the close.
std::vector<std::string> openUseAndClose(std::vector<Call> const & calls) {
    gReports.clear();
    Library core;
    EXPECT_TRUE(core.isOpen()) << dlerror();
    if (!core.isOpen()) return {};
    auto setHook = core.function<SetExitHook>("coreSetExitHook");
    EXPECT_NE(setHook, nullptr);
    if (!setHook) return {};
    setHook(&record);

    // CSingleton<CLuaConfig>::mSingleInstance
    void ** lua = static_cast<void **>(core.symbol("_ZN10CSingletonI10CLuaConfigE15mSingleInstanceE"));
    EXPECT_NE(lua, nullptr);
    if (lua) {
        EXPECT_NE(*lua, nullptr) << "the sequence creates the Lua state";
        gLuaStates.push_back(*lua);
    }
    for (Call const & call : calls) {
        void * function = core.symbol(call.name);
        EXPECT_NE(function, nullptr) << call.name;
        if (function) call.invoke(function);
    }
    EXPECT_TRUE(gReports.empty());
    core.close();
    EXPECT_FALSE(stillLoaded()) << "closing unloads the library";
    return gReports;
}

TEST(StartupUnload, ClosingTheLibraryRunsTheExitListInReverseOrder) {
    EXPECT_EQ(openUseAndClose({}), kLoadTimeEntries);
}

TEST(StartupUnload, FirstUseEntriesGoBeforeTheLoadTimeOnes) {
    std::vector<std::string> expected = {"static trails config", "language table"};
    expected.insert(expected.end(), kLoadTimeEntries.begin(), kLoadTimeEntries.end());
    // global::get_string_table(), then CStaticTrailsConfig::getInstance().
    EXPECT_EQ(openUseAndClose({callReturning<CStringTable>("_ZN6global16get_string_tableEv"),
                               callReturning<CStaticTrailsConfig>("_ZN19CStaticTrailsConfig11getInstanceEv")}),
              expected);
}

TEST(StartupUnload, OpeningAgainRunsTheSequenceAgain) {
    std::size_t const before = gLuaStates.size();
    EXPECT_EQ(openUseAndClose({}), kLoadTimeEntries);
    EXPECT_EQ(openUseAndClose({}), kLoadTimeEntries);
    EXPECT_EQ(gLuaStates.size(), before + 2);
}

}  // namespace
