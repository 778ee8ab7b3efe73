#pragma once

// Runs one host command through a table the way the bridge does and gives
// back its single answer. Commands come from the popover's page unless the
// test names another window.

#include "lib/bridge/command_table.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::test {

inline bridge::CommandResult call(const bridge::CommandTable& table, const std::string& name,
                                  const nlohmann::json& args = nlohmann::json::object(),
                                  std::string_view window = "popover") {
  std::optional<bridge::CommandResult> answer;
  int answers = 0;
  table.dispatch(
      name, args,
      [&](bridge::CommandResult result) {
        ++answers;
        answer = std::move(result);
      },
      window);
  EXPECT_EQ(answers, 1) << name << " must answer exactly once";
  return answer.value_or(bridge::fail("no answer"));
}

}  // namespace orvane_desktop_lib::test
