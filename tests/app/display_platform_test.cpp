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

}  // namespace
