// A session call table whose entries do nothing: the network tests start
// and leave sessions without the app's camera, menus, mouse and mixer.
#pragma once

#include <cstdint>

#include "net/session.h"

inline SessionCalls QuietSessionCalls()
{
    SessionCalls c{};
    c.resetClientView = [] {};
    c.enterGameView = [](const Vec3*, int) {};
    c.platformUserId = []() -> uint64_t { return 0; };
    c.stopAllVoices = [] {};
    c.setRelativeMouse = [](int) {};
    c.setVersusMoveDelay = [](int32_t) {};
    return c;
}
