/*
 * Trims and folds names with ICU. UTF-8 text is converted to a UnicodeString, trimmed of Unicode
 * white space, NFKC-normalised, lower-cased, and converted back. Text that fails the UTF-8 round
 * trip skips ICU altogether; only ASCII spaces, tabs and line breaks are removed from its edges.
 */
#include "util/fold.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace velmora {

namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

// fromUTF8 replaces malformed bytes with U+FFFD; the round trip shows them.
bool validUtf8(std::string_view text) { return toUtf8(fromUtf8(text)) == text; }

icu::UnicodeString trimmedUnicode(const icu::UnicodeString& u) {
  // moveIndex32 steps by code points, so trimming never splits a surrogate pair.
  int32_t start = 0, end = u.length();
  while (start < end && u_isUWhiteSpace(u.char32At(start))) start = u.moveIndex32(start, 1);
  while (end > start && u_isUWhiteSpace(u.char32At(u.moveIndex32(end, -1)))) end = u.moveIndex32(end, -1);
  // A copy: a read-only alias would outlive the temporaries it is taken from.
  icu::UnicodeString out;
  u.extractBetween(start, end, out);
  return out;
}

std::string asciiTrimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text made only of white space becomes empty.
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string trimmed(std::string_view text) {
  if (!validUtf8(text)) return asciiTrimmed(text);
  return toUtf8(trimmedUnicode(fromUtf8(text)));
}

std::size_t codePointCount(std::string_view text) {
  std::size_t n = 0;
  // Counts every byte that is not a continuation byte (10xxxxxx). For example, "é" is two bytes
  // but counts as one.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string foldName(std::string_view text) {
  if (!validUtf8(text)) return asciiTrimmed(text);
  icu::UnicodeString u = trimmedUnicode(fromUtf8(text));
  UErrorCode status = U_ZERO_ERROR;
  // If ICU cannot supply the NFKC normaliser or normalisation fails, the trimmed text is still
  // lower-cased without normalisation.
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString normal = nfkc->normalize(u, status);
    if (U_SUCCESS(status)) u = normal;
  }
  // Normalising may leave new edge spaces (an ideographic space becomes a plain one).
  icu::UnicodeString folded = trimmedUnicode(u);
  // A fixed English locale keeps folding independent of the server locale, so Turkish dotted and
  // dotless i rules never apply.
  folded.toLower(icu::Locale::getEnglish());
  return toUtf8(folded);
}

}  // namespace velmora
