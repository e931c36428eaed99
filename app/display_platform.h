// Which Qt platform the window opens on, decided from the environment before
// the platform's services start. Qt itself ends the process with an abort
// when no platform can open, so the shell looks first.
#pragma once

#include <string>
#include <string_view>

struct PlatformChoice {
  // False when there is no display at all: no X display, no Wayland display
  // and no platform chosen by the user.
  bool can_open = false;
  // The platform to ask Qt for, or empty to leave the choice to Qt (the
  // user's QT_QPA_PLATFORM, which Qt reads itself).
  std::string_view platform;
};

// The choice for these values of DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM (nullptr: not set; an empty value counts as not set):
// - a platform chosen by the user is used as given;
// - with an X display, X (xcb), also where a Wayland display stands beside it
//   (Xwayland): there the window is centred, sized and framed as the program
//   asks, which Wayland leaves to the compositor;
// - with only a Wayland display, Wayland;
// - with neither, no display.
PlatformChoice ChoosePlatform(const char* display, const char* wayland_display,
                              const char* qpa_platform);

// ChoosePlatform on the process's environment.
PlatformChoice ChoosePlatformFromEnvironment();

// Printed on standard error when there is no display; the program then ends
// with exit status 255, as after a fatal report.
inline constexpr std::string_view kNoDisplayMessage =
    "zorvandi: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
    "zorvandi-bench runs the same test without a window\n";
inline constexpr int kNoDisplayExitStatus = 255;

// Printed on standard error when the platform was chosen but could not open:
// DISPLAY names an X server that does not answer, WAYLAND_DISPLAY a socket
// that is not there, or the user's QT_QPA_PLATFORM cannot start. One line
// that names the variable and its value; the program then ends with
// kNoDisplayExitStatus. The arguments are those of ChoosePlatform.
std::string DisplayNotThereMessage(const char* display, const char* wayland_display,
                                   const char* qpa_platform);
