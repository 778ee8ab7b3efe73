#pragma once
// Names compared the way people read them: "Design", "design " and
// "ＤＥＳＩＧＮ" (full-width) are one name.
#include <string>
#include <string_view>

namespace velmora {

// Trimmed, Unicode NFKC-normalised and lower-cased by English rules. Text
// that is not valid UTF-8 is compared as it is, trimmed.
std::string foldName(std::string_view text);

// Leading and trailing white space removed (ASCII and Unicode spaces).
std::string trimmed(std::string_view text);

// Characters (code points) of UTF-8 text.
std::size_t codePointCount(std::string_view text);

}  // namespace velmora
