#pragma once
// What the framework's source files share; not for the game.
#include <windows.h>

class CD3DApplication;

namespace d3dapp {

// One copy for all application objects.
struct FrameworkState {
    CD3DApplication * application = nullptr;
    int pauseCount = 0;
    bool fatalError = false;
    HRESULT fatalResult = S_OK;  // a fatal error during Run: what Run returns
    unsigned frames = 0;
    float lastSampleTime = 0;
    STICKYKEYS stickyKeys{sizeof(STICKYKEYS), 0};
    TOGGLEKEYS toggleKeys{sizeof(TOGGLEKEYS), 0};
    FILTERKEYS filterKeys{sizeof(FILTERKEYS), 0, 0, 0, 0, 0};
};
FrameworkState & state();

// Fullscreen, the accessibility hot keys of features that are off are
// disabled; windowed, the user's settings come back.
void allowShortcutKeys(bool allow);

}  // namespace d3dapp
