/*
 * Checks the updater's minisign parsers and verifier against keys and signatures made by a test
 * SigningKey in a temporary directory. Each fixture writes a small artifact to disk in SetUp and
 * signs that file in prehashed or legacy form. The parsed key and signature then go to ms::verify
 * together with the same bytes held in memory. key_of and signature_of record any parse error as a
 * test failure before unwrapping the variant. The tests cover the accepted public-key text forms,
 * base64-wrapped signature files, tampering with the file, the trusted comment or the key, and
 * malformed input the parsers must refuse.
 */
#include "lib/updater/minisign.hpp"
#include "updater_keys.hpp"

#include <gtest/gtest.h>

namespace ms = orvane_desktop_lib::updater::minisign;
using velmora_test::SigningKey;
using velmora_test::TempDir;

namespace {

// When parse_public_key yields an error string, ADD_FAILURE records it and std::get then throws
// std::bad_variant_access, which gtest reports as an exception in the running test.
ms::PublicKey key_of(const std::string& text) {
  auto parsed = ms::parse_public_key(text);
  if (auto* error = std::get_if<std::string>(&parsed)) ADD_FAILURE() << *error;
  return std::get<ms::PublicKey>(parsed);
}

// Same pattern as key_of, applied to signature text.
ms::Signature signature_of(const std::string& text) {
  auto parsed = ms::parse_signature(text);
  if (auto* error = std::get_if<std::string>(&parsed)) ADD_FAILURE() << *error;
  return std::get<ms::Signature>(parsed);
}

class SignatureTest : public ::testing::Test {
 protected:
  // Declared before key because members initialise in declaration order, and SigningKey is built
  // from this directory's path.
  TempDir dir;
  SigningKey key{dir.path()};
  std::filesystem::path artifact = dir.path() / "velmora-time";
  // The separate literals stop the hex escape from absorbing the E. The explicit 16 keeps the 0x7f
  // byte and the fifteen characters of "ELF a new build" and drops the newline. With the 3000 'x'
  // the artifact is 3016 bytes, so offset 100 in the tamper test lies inside it.
  std::string bytes = std::string("\x7f" "ELF a new build\n", 16) + std::string(3000, 'x');

  // sign is handed the path while verify is handed the in-memory copy, so the file must hold
  // exactly these bytes.
  void SetUp() override { velmora_test::write_text(artifact, bytes); }
};

TEST_F(SignatureTest, BuildKeyIs152CharactersAndEveryKeyFormReadsTheSame) {
  const std::string base64 = key.public_base64();
  EXPECT_EQ(base64.size(), 152u);
  const std::string file = key.public_file();
  // Keeps everything after the first newline, so the parser also sees the key without the file's
  // comment line.
  const std::string bare = file.substr(file.find('\n') + 1);
  auto a = key_of(base64), b = key_of(file), c = key_of(bare);
  EXPECT_EQ(a.key, b.key);
  EXPECT_EQ(a.key, c.key);
  EXPECT_EQ(a.key_id, c.key_id);
}

TEST_F(SignatureTest, PrehashedAndLegacySignaturesVerify) {
  // Runs once with the prehashed format and once with the legacy one.
  for (bool legacy : {false, true}) {
    const std::string text = key.sign(artifact, legacy);
    auto signature = signature_of(text);
    EXPECT_EQ(signature.algorithm, legacy ? ms::Algorithm::legacy : ms::Algorithm::prehashed);
    EXPECT_EQ(signature.trusted_comment, "velmora test");
    // verify returns std::nullopt on success and a message string on failure.
    EXPECT_EQ(ms::verify(key_of(key.public_base64()), signature, bytes), std::nullopt) << "legacy=" << legacy;
    // The manifest may carry the signature file base64-encoded.
    EXPECT_EQ(ms::verify(key_of(key.public_base64()), signature_of(SigningKey::encode_base64(text)), bytes),
              std::nullopt);
  }
}

TEST_F(SignatureTest, TamperingIsRejected) {
  for (bool legacy : {false, true}) {
    // Labels any failure below with the format that produced it.
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    const auto public_key = key_of(key.public_file());
    const std::string text = key.sign(artifact, legacy);

    std::string tampered = bytes;
    // Flips the low bit of one byte, so the length is unchanged and only the content differs.
    tampered[100] ^= 1;
    EXPECT_EQ(ms::verify(public_key, signature_of(text), tampered), "the signature does not match the file");
    // An appended newline must also fail; only failure is asserted, not which message.
    EXPECT_NE(ms::verify(public_key, signature_of(text), bytes + "\n"), std::nullopt);

    std::string edited = text;
    // Swaps in text of the same 12 characters, so only the signature over the trusted comment can
    // catch the edit.
    edited.replace(edited.find("velmora test"), 12, "velmora TEST");
    EXPECT_EQ(ms::verify(public_key, signature_of(edited), bytes), "the trusted comment's signature does not verify");

    // A second key written to the same directory under the name "other".
    SigningKey other{dir.path(), "other"};
    EXPECT_EQ(ms::verify(key_of(other.public_file()), signature_of(text), bytes),
              "the signature was made with another key");
    // Same key id, other key bytes: the id check alone must not be trusted.
    auto forged = key_of(other.public_file());
    forged.key_id = public_key.key_id;
    // Any error message passes here; only success is forbidden.
    EXPECT_NE(ms::verify(forged, signature_of(text), bytes), std::nullopt);
  }
}

TEST(MinisignParsing, MalformedKeysAndSignaturesAreRefused) {
  // A reference key that must parse; the bad cases below are cut from it or built around it.
  const std::string good_key = "RWTofyTXT0GGMmVf8dGzP6L/mTC3hKrF7a23LItw+G47PFlxrtEFS5u1";
  ASSERT_TRUE(std::holds_alternative<ms::PublicKey>(ms::parse_public_key(good_key)));
  // Covers empty and blank text, a truncated and an extended key, edited leading characters, a key
  // file with two key lines, and characters outside base64.
  for (const std::string& bad : {std::string(""), std::string("   \n"), good_key.substr(0, 55), good_key + "AAAA",
                                std::string("R") + good_key.substr(2),  // wrong length after decoding
                                std::string("QkQ") + good_key.substr(3),  // not "Ed"
                                std::string("untrusted comment: x\n") + good_key + "\n" + good_key,
                                std::string("not base64 at all!")}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ms::parse_public_key(bad))) << bad;
  }

  // A complete four-line signature file used as the base for the edited cases below.
  const std::string sig =
      "untrusted comment: signature from minisign secret key\n"
      "RUTofyTXT0GGMoGZdlWLRRD2aoXy+jPFvk5ig+l8o7/tqGti3fyBqTPakOYOU8IM5dF5uoKSPCEveIi4B8Cz15Ry/oN4q8rtAwk=\n"
      "trusted comment: tc here\n"
      "wcielE8hj5IEWW5iu9T7pU4OZ35EOgwk2msfX8J/j6RE9no8apjfZZioHjlJP43NzN9d3ZhEeclNJ7pMckNtDg==\n";
  ASSERT_TRUE(std::holds_alternative<ms::Signature>(ms::parse_signature(sig)));
  // Edits the first occurrence of from in a copy; from must occur, because replace throws
  // std::out_of_range when find returns npos.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = sig;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  for (const std::string& bad : {std::string(""), sig.substr(0, sig.rfind("wciel")),  // no global signature
                                replace("RUTofy", "RXTofy"),                       // unknown algorithm
                                replace("Awk=", "A"),                               // short signature
                                replace("trusted comment: ", "trusted: "),          // no trusted comment line
                                replace("NtDg==", "Nt"),                            // short global signature
                                sig + "extra line\n"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ms::parse_signature(bad))) << bad;
  }
}

}  // namespace
