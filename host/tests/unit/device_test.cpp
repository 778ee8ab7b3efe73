/*
 * Tests how device_info builds its four-field JSON from injected sources, how env files in
 * os-release style are parsed, and how command output is cleaned and validated. DeviceSources
 * holds three callables returning optional text plus a fixed architecture, so the fallbacks can be
 * checked without the real system. The last test uses the real system_sources through the
 * registered native_device_info command.
 */
#include "call.hpp"
#include "lib/device/command_output.hpp"
#include "lib/device/device_info.hpp"

#include <gtest/gtest.h>

namespace orvane_desktop_lib::device {
namespace {

using nlohmann::json;
using Text = std::optional<std::string>;

// Each lambda captures its value by copy, so the sources stay valid after this call returns. The
// order is pretty name, host name, then os-release text.
DeviceSources sources(Text pretty, Text host, Text release) {
  return {[pretty] { return pretty; }, [host] { return host; }, [release] { return release; }, "x86_64"};
}

TEST(DeviceInfo, FallsBackFieldByField) {
  const std::string debian = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n";
  struct Case {
    DeviceSources sources;
    json expected;
  };
  // The machine name prefers the pretty name, then the host name, then "This computer". osName and
  // osVersion come from NAME and VERSION_ID with whitespace collapsed; an empty VERSION_ID gives
  // null, and a missing NAME gives "Linux".
  const std::vector<Case> cases{
      {sources("Ada's laptop", "ada-lt", debian),
       {{"machineName", "Ada's laptop"}, {"osName", "Debian GNU/Linux"}, {"osVersion", "12"}, {"architecture", "x86_64"}}},
      {sources(std::nullopt, "ada-lt", "NAME=Fedora Linux\nVERSION_ID=40\n"),
       {{"machineName", "ada-lt"}, {"osName", "Fedora Linux"}, {"osVersion", "40"}, {"architecture", "x86_64"}}},
      // No names at all, a rolling release without VERSION_ID.
      {sources(std::nullopt, std::nullopt, "NAME='Arch Linux'\nBUILD_ID=rolling\n"),
       {{"machineName", "This computer"}, {"osName", "Arch Linux"}, {"osVersion", nullptr}, {"architecture", "x86_64"}}},
      // os-release says a missing NAME means Linux.
      {sources(std::nullopt, std::nullopt, std::nullopt),
       {{"machineName", "This computer"}, {"osName", "Linux"}, {"osVersion", nullptr}, {"architecture", "x86_64"}}},
      {sources(std::nullopt, std::nullopt, "# comment\nNAME=\"  Spaced   Name \"\nVERSION_ID=\"\"\nbroken line\n"),
       {{"machineName", "This computer"}, {"osName", "Spaced Name"}, {"osVersion", nullptr}, {"architecture", "x86_64"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(device_info(c.sources), c.expected);
}

TEST(DeviceInfo, EnvFilesUnquoteAndUnescape) {
  // Double-quoted values honour backslash escapes and single-quoted values are kept literally. A
  // line whose double quote never closes yields no entry.
  auto values = parse_env_file("A=plain\nB=\"say \\\"hi\\\" \\\\ \\$HOME\"\nC='single \"kept\"'\n  D = x\nE=\"unterminated\n");
  EXPECT_EQ(values["A"], "plain");
  EXPECT_EQ(values["B"], "say \"hi\" \\ $HOME");
  EXPECT_EQ(values["C"], "single \"kept\"");
  EXPECT_FALSE(values.contains("E"));
}

// clean_output collapses whitespace runs to single spaces and trims the ends. It answers nullopt
// for blank output or for bytes that are not valid UTF-8, including truncated, surrogate and
// overlong sequences.
TEST(CommandOutput, CleansWhitespaceAndRefusesInvalidUtf8) {
  const std::vector<std::pair<std::string, Text>> cases{
      {"  14.2.1\n", "14.2.1"},
      {"a\t b\n\nc ", "a b c"},
      {" \n\t", std::nullopt},
      {"", std::nullopt},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"bad \xc3", std::nullopt},
      {"bad \xed\xa0\x80", std::nullopt},  // a surrogate
      {"overlong \xc0\xaf", std::nullopt},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(clean_output(bytes), expected) << bytes;
}

TEST(CommandOutput, RunsTheProgramItselfWithoutAShell) {
  // The arguments reach echo unchanged, so $HOME and the backticks are not expanded. A failing
  // exit, a missing program, output that is not UTF-8, and empty output each give nullopt.
  EXPECT_EQ(command_output("/bin/echo", {"  12.4 ", "$HOME;", "`id`"}), "12.4 $HOME; `id`");
  EXPECT_EQ(command_output("/bin/false", {}), std::nullopt);
  EXPECT_EQ(command_output("/nonexistent/program", {}), std::nullopt);
  EXPECT_EQ(command_output("/bin/printf", {"\\377"}), std::nullopt);
  EXPECT_EQ(command_output("/bin/true", {}), std::nullopt);
}

TEST(DeviceInfo, TheSystemSourcesAnswerEveryField) {
  bridge::CommandTable table;
  register_commands(table, system_sources());
  auto info = std::get<json>(test::call(table, "native_device_info"));
  EXPECT_FALSE(info["machineName"].get<std::string>().empty());
  EXPECT_FALSE(info["osName"].get<std::string>().empty());
  EXPECT_TRUE(info["osVersion"].is_string() || info["osVersion"].is_null());
#if defined(__x86_64__)
  EXPECT_EQ(info["architecture"], "x86_64");
#endif
}

}  // namespace
}  // namespace orvane_desktop_lib::device
