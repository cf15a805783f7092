// The update signature check against signatures made here with libsodium's
// Ed25519, and against one made by the minisign tool with a test key.
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/self_update/signature.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string b64(const Bytes& raw) {
  // The encoded length counts the terminating NUL that libsodium writes, so the string starts one
  // character longer than the text.
  std::string out(sodium_base64_encoded_len(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), raw.data(), raw.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct TestKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk{};

  // The one byte fills the whole id, which makes ids predictable, while the key pair is random on
  // each construction. Two keys built with the same byte would share an id but not a secret.
  explicit TestKey(std::uint8_t id_byte) {
    // sodium_init returns 1 when the library is already initialised and -1 on failure, so building
    // a second key still passes. It has to run before the key pair is generated.
    EXPECT_GE(sodium_init(), 0);
    id.fill(id_byte);
    crypto_sign_keypair(pk.data(), sk.data());
  }

  // Layout of the key line: the two letters "Ed", 8 id bytes and the 32-byte public key, 42 bytes
  // in all.
  Bytes key_line() const {
    Bytes raw{'E', 'd'};
    raw.insert(raw.end(), id.begin(), id.end());
    raw.insert(raw.end(), pk.begin(), pk.end());
    return raw;
  }
  // The whole public-key file, base64-encoded: the build setting's form.
  std::string public_file_b64() const {
    // Base64 is applied twice: once to the key line inside the file, and once to the finished
    // text.
    return b64(bytes_of("untrusted comment: test key\n" + b64(key_line()) + "\n"));
  }

  Bytes sign(const Bytes& msg) const {
    Bytes sig(crypto_sign_BYTES);
    crypto_sign_detached(sig.data(), nullptr, msg.data(), msg.size(), sk.data());
    return sig;
  }
};

// The defaults produce a prehashed signature whose comment matches kRelease, so a case needs to
// state only what it changes.
struct SignOptions {
  bool prehash = true;
  std::string comment = "version:1.6.0 file:Tolvane.AppImage";
  std::string comment_shown;  // when set, replaces the comment after signing
  const TestKey* signer = nullptr;  // when set, signs in place of the key whose id is written
};

SignOptions legacy() {
  SignOptions o;
  o.prehash = false;
  return o;
}
SignOptions with_comment(std::string comment) {
  SignOptions o;
  o.comment = std::move(comment);
  return o;
}
// The original comment is what gets signed; the replacement only appears in the text, so the
// second signature no longer covers what is shown.
SignOptions comment_edited_to(std::string shown) {
  SignOptions o;
  o.comment_shown = std::move(shown);
  return o;
}

// A minisign signature file for `data`, base64-encoded as a whole.
std::string signature_b64(const TestKey& key, const Bytes& data, const SignOptions& o) {
  // The id written in the file comes from key and the secret from signer. When they differ, the
  // file names the expected key but was signed by another.
  const TestKey& signer = o.signer ? *o.signer : key;
  Bytes message = data;
  if (o.prehash) {
    // In prehashed mode the signature covers the 64-byte BLAKE2b hash of the data, not the data
    // itself.
    message.assign(crypto_generichash_BYTES_MAX, 0);
    crypto_generichash(message.data(), message.size(), data.data(), data.size(), nullptr, 0);
  }
  Bytes sig = signer.sign(message);
  // The second letter tells the verifier which mode was used: "ED" for prehashed, "Ed" for legacy.
  // With the id and the 64-byte signature the line holds 74 bytes.
  Bytes line{'E', static_cast<std::uint8_t>(o.prehash ? 'D' : 'd')};
  line.insert(line.end(), key.id.begin(), key.id.end());
  line.insert(line.end(), sig.begin(), sig.end());
  // The second signature covers the first signature followed by the comment. This ties the comment
  // to this one signature, so neither can be exchanged alone.
  Bytes global_msg = sig;
  global_msg.insert(global_msg.end(), o.comment.begin(), o.comment.end());
  Bytes global = signer.sign(global_msg);
  std::string shown = o.comment_shown.empty() ? o.comment : o.comment_shown;
  return b64(bytes_of("untrusted comment: signature\n" + b64(line) + "\ntrusted comment: " + shown + "\n" +
                      b64(global) + "\n"));
}

const self_update::SignedRelease kRelease{"1.6.0", "Tolvane.AppImage"};

struct SignatureCase {
  const char* name;
  SignOptions sign;
  bool flip_data_byte;
  bool other_public_key;
  self_update::SignedRelease release;
  bool accepted;
};

class UpdateSignature : public testing::TestWithParam<SignatureCase> {};

TEST_P(UpdateSignature, AcceptsOnlyThisReleaseFromThisKey) {
  const SignatureCase& c = GetParam();
  TestKey key(0x11);
  TestKey other(0x22);
  Bytes data = bytes_of("#!/bin/sh\necho release\n");
  SignOptions opts = c.sign;
  // The signer given by a case is just a flag, because the second key exists only inside this test
  // body. opts is a copy, so the shared parameter stays unchanged.
  if (opts.signer) opts.signer = &other;
  std::string sig = signature_b64(key, data, opts);
  // Done after signing, so the signature belongs to the unflipped data. Byte 3 is the "b" of
  // "/bin", which becomes "c".
  if (c.flip_data_byte) data[3] ^= 0x01;
  std::string pub = c.other_public_key ? other.public_file_b64() : key.public_file_b64();
  auto status = self_update::verify_update_signature(data, sig, pub, c.release);
  EXPECT_EQ(status.ok(), c.accepted);
  if (!status.ok()) {
    // The same message is expected whatever the reason for the refusal.
    EXPECT_EQ(status.error().message, "the downloaded update failed its signature check and was discarded");
  }
}

// Signed by the other test key while naming this key's id: the marker is
// replaced by that key in the test.
SignOptions by_other_signer() {
  // Static because the returned options hold a pointer to it, which must stay valid after this
  // function returns.
  static const TestKey marker(0x99);
  SignOptions o;
  o.signer = &marker;
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateSignature,
    testing::Values(
        SignatureCase{"Prehashed", SignOptions{}, false, false, kRelease, true},
        SignatureCase{"Legacy", legacy(), false, false, kRelease, true},
        SignatureCase{"CommentWithTimestampAndTab", with_comment("timestamp:1700000000\tfile:Tolvane.AppImage version:1.6.0"),
                      false, false, kRelease, true},
        SignatureCase{"ManifestVersionWithV", SignOptions{}, false, false, {"v1.6.0", "Tolvane.AppImage"}, true},
        SignatureCase{"FlippedByte", SignOptions{}, true, false, kRelease, false},
        SignatureCase{"LegacyFlippedByte", legacy(), true, false, kRelease, false},
        SignatureCase{"OtherPublicKey", SignOptions{}, false, true, kRelease, false},
        SignatureCase{"OtherSignerSameId", by_other_signer(), false, false, kRelease, false},
        SignatureCase{"EditedComment", comment_edited_to("version:1.7.0 file:Tolvane.AppImage"), false, false,
                      {"1.7.0", "Tolvane.AppImage"}, false},
        SignatureCase{"OlderReleaseComment", with_comment("version:1.5.0 file:Tolvane.AppImage"), false, false, kRelease, false},
        SignatureCase{"OtherFileName", with_comment("version:1.6.0 file:Other.AppImage"), false, false, kRelease, false},
        SignatureCase{"NoVersionInComment", with_comment("file:Tolvane.AppImage"), false, false, kRelease, false},
        SignatureCase{"VersionPrefixOnly", with_comment("version:1.6.0.1 file:Tolvane.AppImage"), false, false, kRelease, false},
        SignatureCase{"TwoVersionsNamed", with_comment("version:1.6.0 version:1.5.0 file:Tolvane.AppImage"), false, false,
                      kRelease, false}),
    [](const testing::TestParamInfo<SignatureCase>& i) { return std::string(i.param.name); });

TEST(UpdateSignatureInput, RefusesMalformedText) {
  TestKey key(0x33);
  Bytes data = bytes_of("payload");
  std::string good = signature_b64(key, data, with_comment("version:1.6.0 file:Tolvane.AppImage"));
  std::string pub = key.public_file_b64();
  struct Row {
    std::string signature;
    std::string public_key;
    bool accepted;
  };
  // The first row shows that the signature and key are good, so each refusal below comes from the
  // one input it changes. "AAAA" decodes to 3 bytes, far short of a key line. Cutting 8 characters
  // removes two whole base64 groups, so the rest still decodes but its last signature line is too
  // short.
  const Row rows[] = {
      {good, pub, true},
      {good, b64(key.key_line()), true},  // the key line alone
      {"not base64!", pub, false},
      {"", pub, false},
      {b64(bytes_of("untrusted comment: x\n")), pub, false},
      {good, "", false},
      {good, b64(bytes_of("untrusted comment: x\nAAAA\n")), false},
      {good.substr(0, good.size() - 8), pub, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(self_update::verify_update_signature(data, r.signature, r.public_key, kRelease).ok(), r.accepted)
        << r.signature << " / " << r.public_key;
}

std::string read_fixture(const char* name) {
  // Opened as binary so that the bytes match what was signed. A file that cannot be opened gives
  // an empty string and no error here.
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/tests/support/update_release/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Made with `minisign -S -t "version:1.6.0 file:stub.AppImage"` and a test key.
TEST(UpdateSignatureTool, AcceptsMinisignFile) {
  Bytes data = bytes_of(read_fixture("stub.AppImage"));
  // The tool's files are stored as plain text, while the check takes them base64-encoded as a
  // whole.
  std::string sig = b64(bytes_of(read_fixture("stub.AppImage.minisig")));
  std::string pub = b64(bytes_of(read_fixture("test.pub")));
  // Stops here if the fixture was not found; data.back() below would be undefined on an empty
  // vector.
  ASSERT_FALSE(data.empty());
  EXPECT_TRUE(self_update::verify_update_signature(data, sig, pub, {"1.6.0", "stub.AppImage"}).ok());
  // The signature still fits the data, so this refusal comes from the version alone.
  EXPECT_FALSE(self_update::verify_update_signature(data, sig, pub, {"1.6.1", "stub.AppImage"}).ok());
  data.back() ^= 0x20;
  EXPECT_FALSE(self_update::verify_update_signature(data, sig, pub, {"1.6.0", "stub.AppImage"}).ok());
}

}  // namespace
