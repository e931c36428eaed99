/*
 * Decides from DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM whether a window can open and which Qt
 * platform to ask for, and words the error for a platform that was chosen but failed to open. Both
 * functions test the variables in the same order, so the message names the variable that decided
 * the choice.
 */
#include "app/display_platform.h"

#include <cstdlib>

namespace {

bool IsSet(const char* value) { return value != nullptr && value[0] != '\0'; }

}  // namespace

PlatformChoice ChoosePlatform(const char* display, const char* wayland_display,
                              const char* qpa_platform) {
  if (IsSet(qpa_platform)) return {true, {}};
  // With both set, DISPLAY wins: DISPLAY=:0 beside WAYLAND_DISPLAY=wayland-0 gives xcb.
  if (IsSet(display)) return {true, "xcb"};
  if (IsSet(wayland_display)) return {true, "wayland"};
  return {false, {}};
}

PlatformChoice ChoosePlatformFromEnvironment() {
  return ChoosePlatform(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                        std::getenv("QT_QPA_PLATFORM"));
}

std::string DisplayNotThereMessage(const char* display, const char* wayland_display,
                                   const char* qpa_platform) {
  std::string what;
  if (IsSet(qpa_platform)) {
    what = std::string("the platform QT_QPA_PLATFORM=") + qpa_platform + " did not open";
  } else if (IsSet(display)) {
    what = std::string("the X display DISPLAY=") + display + " does not answer";
  } else if (IsSet(wayland_display)) {
    what = std::string("the Wayland display WAYLAND_DISPLAY=") + wayland_display + " is not there";
  } else {
    what = "no display to open the window on";
  }
  return "zorvandi: " + what + "; zorvandi-bench runs the same test without a window\n";
}
