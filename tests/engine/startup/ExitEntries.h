#pragma once
// The names the exit hook reports for what the load-time sequence put on the
// exit list, in the order they are destroyed.
#include <string>
#include <vector>

namespace startuptest {

inline std::vector<std::string> const kLoadTimeEntries = {
    "sound device factory",
    "textured-mesh shadow effect name",
    "CLuaPathTrack::mPrefix",
    "CLuaPathTrack::mLuaCurrentPath",
    "CBasicLuaPathTrack::mPrefix",
    "CBasicLuaPathTrack::mLuaCurrentPath",
    "global resource prefix",
    "marker track name",
    "default theme",
    "default terrain effect name",
    "stored key piece",
    "preload recorder",
};

}  // namespace startuptest
