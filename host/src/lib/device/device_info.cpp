/*
 * Gathers the machine name, OS name and version, and build architecture into the answer of
 * native_device_info. DeviceSources hides where each fact comes from. system_sources reads
 * /etc/machine-info, runs /bin/hostname and reads os-release, while device_info only combines the
 * answers and fills in fallbacks.
 */
#include "lib/device/device_info.hpp"

#include "lib/device/command_output.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

namespace orvane_desktop_lib::device {

namespace {

// Yields nothing when the file cannot be opened; otherwise the whole file as stored.
std::optional<std::string> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empty and unquoted values come back unchanged. A value starting with a quote must end with the
// same quote, or it yields nothing and its line is dropped. Single quotes keep the inside
// literally. Inside double quotes a backslash takes the next character as is, so "a\"b" gives a"b,
// and a trailing lone backslash is kept.
std::optional<std::string> unquote(std::string_view value) {
  if (value.empty()) return std::string();
  char quote = value.front();
  if (quote != '"' && quote != '\'') return std::string(value);
  if (value.size() < 2 || value.back() != quote) return std::nullopt;
  value = value.substr(1, value.size() - 2);
  if (quote == '\'') return std::string(value);
  std::string result;
  for (std::size_t index = 0; index < value.size(); ++index) {
    if (value[index] == '\\' && index + 1 < value.size()) ++index;
    result += value[index];
  }
  return result;
}

// Chosen at compile time from the target macros, so it names the architecture of this build, not
// of the running kernel.
constexpr const char* build_architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
  return "powerpc64le";
#elif defined(__s390x__)
  return "s390x";
#else
  return "unknown";
#endif
}

}  // namespace

// The key is everything between the first non-blank and the '='. The value loses trailing blanks
// and a carriage return, and a later line overwrites an earlier one with the same key. For
// example, `  NAME="Fedora Linux"\r` gives NAME = Fedora Linux.
std::map<std::string, std::string> parse_env_file(std::string_view text) {
  std::map<std::string, std::string> values;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    auto first = line.find_first_not_of(" \t");
    // Blank lines and lines whose first non-blank is '#' are skipped.
    if (first == std::string::npos || line[first] == '#') continue;
    auto equals = line.find('=', first);
    if (equals == std::string::npos) continue;
    std::string key = line.substr(first, equals - first);
    std::string raw = line.substr(equals + 1);
    auto last = raw.find_last_not_of(" \t\r");
    raw = last == std::string::npos ? std::string() : raw.substr(0, last + 1);
    if (auto value = unquote(raw)) values[key] = *value;
  }
  return values;
}

nlohmann::json device_info(const DeviceSources& sources) {
  // PRETTY_HOSTNAME wins, and the plain hostname is asked for only when it yields nothing. An
  // unset source function counts as missing.
  std::optional<std::string> machine = sources.pretty_hostname ? sources.pretty_hostname() : std::nullopt;
  if (!machine && sources.hostname) machine = sources.hostname();

  std::map<std::string, std::string> release;
  if (sources.os_release) {
    if (auto text = sources.os_release()) release = parse_env_file(*text);
  }
  auto field = [&release](const char* key) -> std::optional<std::string> {
    auto found = release.find(key);
    // Cleaning turns an empty or whitespace-only value into nothing, so it falls back like a
    // missing key.
    return found == release.end() ? std::nullopt : clean_output(found->second);
  };
  // os-release itself says a missing NAME means "Linux".
  std::string os_name = field("NAME").value_or("Linux");
  std::optional<std::string> os_version = field("VERSION_ID");

  // osVersion is JSON null rather than absent when unknown, so the answer always carries all four
  // keys.
  return {{"machineName", machine.value_or("This computer")},
          {"osName", os_name},
          {"osVersion", os_version ? nlohmann::json(*os_version) : nlohmann::json(nullptr)},
          {"architecture", sources.architecture}};
}

DeviceSources system_sources() {
  DeviceSources sources;
  sources.pretty_hostname = []() -> std::optional<std::string> {
    auto text = read_file("/etc/machine-info");
    if (!text) return std::nullopt;
    auto values = parse_env_file(*text);
    auto found = values.find("PRETTY_HOSTNAME");
    return found == values.end() ? std::nullopt : clean_output(found->second);
  };
  sources.hostname = [] { return command_output("/bin/hostname", {}); };
  sources.os_release = [] {
    auto text = read_file("/etc/os-release");
    // /usr/lib/os-release is read only when /etc/os-release cannot be opened.
    return text ? text : read_file("/usr/lib/os-release");
  };
  sources.architecture = build_architecture();
  return sources;
}

void register_commands(bridge::CommandTable& table, DeviceSources sources) {
  // The sources are moved into the command and called on every request, so each call rereads the
  // files and reruns hostname.
  table.add("native_device_info", [sources = std::move(sources)](const nlohmann::json&, const bridge::Reply& reply) {
    reply(bridge::ok(device_info(sources)));
  });
}

}  // namespace orvane_desktop_lib::device
