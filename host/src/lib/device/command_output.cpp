/*
 * Runs a program directly through posix_spawn and collects its standard output through a pipe. The
 * text is reduced to one line of single-space-separated words, and anything that is not
 * well-formed UTF-8 is refused. device_info also uses clean_output on its own for values read from
 * files.
 */
#include "lib/device/command_output.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

extern char** environ;

namespace orvane_desktop_lib::device {

namespace {

// Decodes each sequence in turn. The lead byte gives the sequence length and the smallest code
// point that length may carry, so overlong forms, values above U+10FFFF, surrogates and truncated
// sequences fail. For example, E2 82 AC has length 3 and starts code at 2; then 0x02<<6|0x02 gives
// 0x82, and 0x82<<6|0x2C gives 0x20AC, which is at least 0x800 and is accepted.
bool is_utf8(std::string_view text) {
  std::size_t index = 0;
  while (index < text.size()) {
    auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 0;
    unsigned minimum = 0;
    unsigned code = 0;
    if (lead < 0x80) {
      ++index;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, minimum = 0x80, code = lead & 0x1FU;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, minimum = 0x800, code = lead & 0x0FU;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, minimum = 0x10000, code = lead & 0x07U;
    } else {
      // Continuation bytes (10xxxxxx) and bytes from 0xF8 upward cannot start a sequence.
      return false;
    }
    if (index + length > text.size()) return false;
    for (std::size_t offset = 1; offset < length; ++offset) {
      auto next = static_cast<unsigned char>(text[index + offset]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3FU);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    index += length;
  }
  return true;
}

// Compares against fixed characters, so the result does not depend on the current locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// For example, "  Fedora\n Linux\t40\n" becomes "Fedora Linux 40". Empty or all-whitespace input
// yields nothing.
std::optional<std::string> clean_output(std::string_view bytes) {
  if (!is_utf8(bytes)) return std::nullopt;
  std::string result;
  std::size_t index = 0;
  while (index < bytes.size()) {
    while (index < bytes.size() && is_space(bytes[index])) ++index;
    std::size_t start = index;
    while (index < bytes.size() && !is_space(bytes[index])) ++index;
    if (index > start) {
      if (!result.empty()) result += ' ';
      result.append(bytes.substr(start, index - start));
    }
  }
  if (result.empty()) return std::nullopt;
  return result;
}

std::optional<std::string> command_output(const std::string& program, const std::vector<std::string>& arguments) {
  std::array<int, 2> out{};
  // O_CLOEXEC keeps the read end out of the child; dup2 onto stdout gives the child only its write
  // end.
  if (pipe2(out.data(), O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : argv_texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  int failure = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading, or read would never see end of file.
  close(out[1]);
  if (failure != 0) {
    close(out[0]);
    return std::nullopt;
  }
  std::string output;
  std::array<char, 4096> buffer{};
  while (true) {
    // Reads until end of file or an error, retrying reads interrupted by a signal.
    ssize_t got = read(out[0], buffer.data(), buffer.size());
    if (got > 0) {
      output.append(buffer.data(), static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  // Reaps the child, retrying interrupted waits; any other wait failure yields nothing.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  // If the child is killed by a signal or exits nonzero, everything read is discarded.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return clean_output(output);
}

}  // namespace orvane_desktop_lib::device
