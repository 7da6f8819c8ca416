#include <gtest/gtest.h>

#include "System/Version.h"

TEST(Version, HostVersionMatchesVersionText)
{
  // "2.0beta23" is written as 2 00 23 00 in project files and plug-in calls.
  EXPECT_EQ(System::kHostVersion, 2002300);
  EXPECT_STREQ(System::kAppVersion, "2.0beta23");
}
