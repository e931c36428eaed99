// The platform the window opens on, from DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM.
#include "app/display_platform.h"

#include <gtest/gtest.h>

namespace {

TEST(ChoosePlatform, FromTheDisplaysAndTheUsersChoice) {
  const struct {
    const char* display;
    const char* wayland_display;
    const char* qpa_platform;
    bool can_open;
    std::string_view platform;
  } cases[] = {
      // No display at all, also where the variables are set but empty.
      {nullptr, nullptr, nullptr, false, ""},
      {"", "", "", false, ""},
      // X alone, and X beside Wayland (Xwayland): X.
      {":0", nullptr, nullptr, true, "xcb"},
      {":0", "wayland-0", nullptr, true, "xcb"},
      {":1", "wayland-1", "", true, "xcb"},
      // Wayland alone.
      {nullptr, "wayland-0", nullptr, true, "wayland"},
      {"", "wayland-0", nullptr, true, "wayland"},
      // The user's choice goes to Qt as given, with or without a display.
      {":0", "wayland-0", "wayland", true, ""},
      {nullptr, "wayland-0", "xcb", true, ""},
      {nullptr, nullptr, "offscreen", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "DISPLAY=" << (c.display ? c.display : "(unset)")
                 << " WAYLAND_DISPLAY=" << (c.wayland_display ? c.wayland_display : "(unset)")
                 << " QT_QPA_PLATFORM=" << (c.qpa_platform ? c.qpa_platform : "(unset)"));
    const PlatformChoice choice = ChoosePlatform(c.display, c.wayland_display, c.qpa_platform);
    EXPECT_EQ(choice.can_open, c.can_open);
    EXPECT_EQ(choice.platform, c.platform);
  }
}

TEST(ChoosePlatform, NoDisplayMessageIsOneLineThatNamesTheCommand) {
  EXPECT_EQ(kNoDisplayMessage.find('\n'), kNoDisplayMessage.size() - 1);
  EXPECT_NE(kNoDisplayMessage.find("no display"), std::string_view::npos);
  EXPECT_NE(kNoDisplayMessage.find("zorvandi-bench"), std::string_view::npos);
  EXPECT_EQ(kNoDisplayExitStatus, 255);
}

TEST(DisplayNotThereMessage, NamesTheVariableThatNamedTheDisplay) {
  const struct {
    const char* display;
    const char* wayland_display;
    const char* qpa_platform;
    std::string_view message;
  } cases[] = {
      {":99", nullptr, nullptr,
       "zorvandi: the X display DISPLAY=:99 does not answer; zorvandi-bench runs the same test "
       "without a window\n"},
      // X is the choice where both are set, so X is the one that failed.
      {"host:3.0", "wayland-0", "",
       "zorvandi: the X display DISPLAY=host:3.0 does not answer; zorvandi-bench runs the same "
       "test without a window\n"},
      {"", "wayland-9", nullptr,
       "zorvandi: the Wayland display WAYLAND_DISPLAY=wayland-9 is not there; zorvandi-bench "
       "runs the same test without a window\n"},
      {":0", "wayland-0", "wayland",
       "zorvandi: the platform QT_QPA_PLATFORM=wayland did not open; zorvandi-bench runs the "
       "same test without a window\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayNotThereMessage(c.display, c.wayland_display, c.qpa_platform), c.message);
  }
}

}  // namespace
