// The window's name as the system shows it: its title, the version label
// and the name under which it registers.
#include "window/state/title_and_size.h"

#include <gtest/gtest.h>

using namespace korvel;

TEST(TitleAndSizeTest, TitleVersionLabelAndApplicationName) {
  EXPECT_EQ(title_and_size::window_title(), "Installation de KORVEL 0.8.1");
  EXPECT_EQ(title_and_size::version_label(), "Version 0.8.1");
  EXPECT_STREQ(title_and_size::kApplicationName, "KORVEL_Setup");
}
