// Process-wide settings of the app test binary, made before any test runs.
//
// Without a session bus address, SDL's video and joystick start-up makes the
// desktop-bus library try to launch a bus through the X display; that attempt
// fails on a test display and leaves a block behind inside the library, which
// the sanitizer build's leak check then reports against whichever test
// started SDL. No test needs a desktop bus, so it is switched off unless the
// environment already names one.
#include <cstdlib>

namespace {

const int desktopBusOff = setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);

}  // namespace
