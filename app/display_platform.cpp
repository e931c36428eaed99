#include "app/display_platform.h"

#include <cstdlib>

namespace {

bool IsSet(const char* value) { return value != nullptr && value[0] != '\0'; }

}  // namespace

PlatformChoice ChoosePlatform(const char* display, const char* wayland_display,
                              const char* qpa_platform) {
  if (IsSet(qpa_platform)) return {true, {}};
  if (IsSet(display)) return {true, "xcb"};
  if (IsSet(wayland_display)) return {true, "wayland"};
  return {false, {}};
}

PlatformChoice ChoosePlatformFromEnvironment() {
  return ChoosePlatform(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                        std::getenv("QT_QPA_PLATFORM"));
}
