/*
 * Checks that deep_links_among keeps, in order, only arguments whose scheme is the program's own,
 * compared without regard to letter case. It drops arguments that merely contain the scheme name:
 * inside a file path, as a bare word, as a longer scheme, or inside another URL.
 */
#include "lib/auth_deeplink/deep_link.hpp"

#include <gtest/gtest.h>

namespace orvane_desktop_lib::auth_deeplink {
namespace {

TEST(DeepLinks, AreTheLaunchArgumentsOfTheProgramsOwnScheme) {
  std::vector<std::string> arguments{"velmoratime://callback?code=abc",
                                     "file:///home/me/velmoratime:notes.txt",
                                     "VelmoraTime:?error=denied",
                                     "velmoratime",
                                     "velmoratimex://callback",
                                     "https://velmora.example/velmoratime://x"};
  EXPECT_EQ(deep_links_among(arguments),
            (std::vector<std::string>{"velmoratime://callback?code=abc", "VelmoraTime:?error=denied"}));
}

}  // namespace
}  // namespace orvane_desktop_lib::auth_deeplink
