#pragma once
// Appends JSON text directly to a string. Used where replies are large and
// frequent (lists of time entries), to skip building a document tree.
#include <cstdint>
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
    separate();
    quoted(k);
    out_.push_back(':');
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
  void quoted(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_.push_back('"');
    // Plain runs are copied whole; only the rare escaped characters are
    // written one by one.
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out_.append(s.data() + run, i - run);
      run = i + 1;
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
