#pragma once
// Appends JSON text directly to a string. Used where replies are large and
// frequent (lists of time entries), to skip building a document tree.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& beginObject() { separate(); out_.push_back('{'); first_ = true; return *this; }
  JsonWriter& endObject() { out_.push_back('}'); first_ = false; return *this; }
  JsonWriter& beginArray() { separate(); out_.push_back('['); first_ = true; return *this; }
  JsonWriter& endArray() { out_.push_back(']'); first_ = false; return *this; }

  JsonWriter& key(std::string_view k) {
    // Keys are short names written in the code: the separator, the quoted
    // name and the colon go out in one piece when nothing needs escaping.
    char text[40];
    if (k.size() <= sizeof text - 4 && !needsEscapeAny(k)) {
      std::size_t n = 0;
      if (!first_) text[n++] = ',';
      text[n++] = '"';
      std::memcpy(text + n, k.data(), k.size());
      n += k.size();
      text[n++] = '"';
      text[n++] = ':';
      out_.append(text, n);
    } else {
      separate();
      quoted(k);
      out_.push_back(':');
    }
    first_ = true;  // the value follows without a comma
    return *this;
  }
  JsonWriter& value(std::string_view s) { separate(); quoted(s); return *this; }
  JsonWriter& value(const char* s) { return value(std::string_view(s)); }
  JsonWriter& value(const std::string& s) { return value(std::string_view(s)); }
  JsonWriter& value(std::int64_t n) { separate(); out_ += std::to_string(n); return *this; }
  JsonWriter& value(bool b) { separate(); out_ += b ? "true" : "false"; return *this; }
  JsonWriter& null() { separate(); out_ += "null"; return *this; }
  // An instant in milliseconds as ISO 8601 UTC text, written in place.
  JsonWriter& instant(std::int64_t ms);
  JsonWriter& instant(const std::optional<std::int64_t>& ms) { return ms ? instant(*ms) : null(); }
  JsonWriter& value(const std::optional<std::string>& s) { return s ? value(std::string_view(*s)) : null(); }

  template <typename T>
  JsonWriter& field(std::string_view k, const T& v) { key(k); return value(v); }
  template <typename T>
  JsonWriter& instantField(std::string_view k, const T& ms) { key(k); return instant(ms); }

 private:
  void separate() {
    if (!first_) out_.push_back(',');
    first_ = false;
  }
  // True when any of the eight bytes in `chunk` must be escaped: a control
  // character, '"' or '\\'. Checked a word at a time, since nearly every
  // string written (ids, dates, names) needs no escaping at all.
  static bool needsEscape(std::uint64_t chunk) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    // Bytes below 0x20; bytes of 0x80 and up are left out by ~chunk.
    const std::uint64_t control = (chunk - kOnes * 0x20) & ~chunk & kHighs;
    return (control | hasZero(chunk ^ (kOnes * '"')) | hasZero(chunk ^ (kOnes * '\\'))) != 0;
  }

  static bool needsEscapeAny(std::string_view s) {
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == '"' || c == '\\') return true;
    }
    return false;
  }

  void quoted(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_.push_back('"');
    // Plain runs are copied whole; only the rare escaped characters are
    // written one by one.
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < s.size()) {
      if (s.size() - i >= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, s.data() + i, 8);
        if (!needsEscape(chunk)) {
          i += 8;
          continue;
        }
      }
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x20 && c != '"' && c != '\\') {
        ++i;
        continue;
      }
      out_.append(s.data() + run, i - run);
      run = ++i;
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          out_ += "\\u00";
          out_.push_back(kHex[c >> 4]);
          out_.push_back(kHex[c & 15]);
      }
    }
    out_.append(s.data() + run, s.size() - run);
    out_.push_back('"');
  }

  std::string& out_;
  bool first_ = true;
};

}  // namespace velmora
