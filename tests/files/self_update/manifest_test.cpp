// The update manifest as the check reads it and as an install reads it.
#include <gtest/gtest.h>

#include <string>

#include "files/self_update/manifest.h"

namespace {

using update_check::CheckFailure;
using update_check::CheckOutcome;
using update_check::CheckSuccess;

// Outcomes are compared whole, so a refused manifest must also carry exactly this message.
const CheckOutcome kUnexpected = CheckFailure{"the update server sent an unexpected response"};

// The flag in an expected CheckSuccess tells whether the manifest offers a package for
// linux-x86_64. A body that cannot be used expects kUnexpected instead.
struct CheckCase {
  const char* name;
  std::string body;
  CheckOutcome expected;
};

class ManifestCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(ManifestCheck, ReadsVersionAndPackage) { EXPECT_EQ(self_update::read_manifest(GetParam().body), GetParam().expected); }

const std::string kRecord = R"({"url":"https://x/t.AppImage","signature":"s","format":"appimage"})";

// A manifest padded with trailing spaces to exactly `size` bytes.
std::string manifest_of_size(std::size_t size) {
  // White space after a JSON value is legal, so padding changes the size and nothing else. A size
  // below the length of this text would cut the JSON short; the callers pass 16384 and 16385.
  std::string body = R"({"version":"1.6.0","url":"https://x/t.AppImage"})";
  body.resize(size, ' ');
  return body;
}

// When a platforms object is present it alone decides the flag: an empty one gives false even with
// a flat url beside it. Without one, the mere presence of the url key counts, even when its value
// is null. The two padded bodies fix the size limit: 16384 bytes are read, 16385 are refused. The
// case names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ManifestCheck,
    testing::Values(
        CheckCase{"PlatformRecord", R"({"version":"1.6.0","platforms":{"linux-x86_64":)" + kRecord + "}}",
                  CheckSuccess{"1.6.0", true}},
        CheckCase{"OtherPlatformOnly", R"({"version":"1.6.0","platforms":{"windows-x86_64":)" + kRecord + "}}",
                  CheckSuccess{"1.6.0", false}},
        CheckCase{"LowerVKeptInText", R"({"version":"v1.6.0","url":"u"})", CheckSuccess{"v1.6.0", true}},
        CheckCase{"SpacesTrimmed", R"({"version":" 1.6.0 ","url":"u"})", CheckSuccess{"1.6.0", true}},
        CheckCase{"EmptyPlatformsBeatsFlatUrl", R"({"version":"1.6.0","platforms":{},"url":"u"})",
                  CheckSuccess{"1.6.0", false}},
        CheckCase{"NullFlatUrlCounts", R"({"version":"1.6.0","url":null})", CheckSuccess{"1.6.0", true}},
        // Not a full semantic version: the platform record alone decides
        // the offer (the install then refuses the version).
        CheckCase{"TwoNumbersOffered", R"({"version":"1.6","platforms":{"linux-x86_64":)" + kRecord + "}}",
                  CheckSuccess{"1.6", true}},
        CheckCase{"UpperVOffered", R"({"version":"V1.6.0","url":"u"})", CheckSuccess{"V1.6.0", true}},
        CheckCase{"TwoNumbersOtherPlatformOnly", R"({"version":"1.6","platforms":{"windows-x86_64":)" + kRecord + "}}",
                  CheckSuccess{"1.6", false}},
        CheckCase{"NoPackageAtAll", R"({"version":"1.6.0"})", CheckSuccess{"1.6.0", false}},
        CheckCase{"TrailingWhiteSpace", "{\"version\":\"1.6.0\"} \t\r\n", CheckSuccess{"1.6.0", false}},
        CheckCase{"ExactlyAtLimit", manifest_of_size(16384), CheckSuccess{"1.6.0", true}},
        CheckCase{"OneOverLimit", manifest_of_size(16385), kUnexpected},
        CheckCase{"TrailingText", R"({"version":"1.6.0"} x)", kUnexpected},
        CheckCase{"NumberVersion", R"({"version":160})", kUnexpected},
        CheckCase{"Array", R"([{"version":"1.6.0"}])", kUnexpected},
        CheckCase{"NoVersion", R"({"url":"u"})", kUnexpected},
        CheckCase{"Unparsable", R"({"version":"abc"})", kUnexpected}, CheckCase{"Empty", "", kUnexpected},
        CheckCase{"Truncated", R"({"version":"1.6.0")", kUnexpected}),
    [](const testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.name); });

// The same kind of body as above, but read for an install, which also needs the signature, the
// format and a version newer than the running one.
struct PackageCase {
  const char* name;
  std::string body;
  std::string expected_error;  // empty: a package is read
};

class ManifestPackage : public testing::TestWithParam<PackageCase> {};

TEST_P(ManifestPackage, FindsInstallableRelease) {
  // 1.5.1 stands for the running version, so the cases below are older, equal or newer relative to
  // it.
  auto pkg = self_update::read_package(GetParam().body, "1.5.1");
  if (GetParam().expected_error.empty()) {
    // The assertion ends the test on failure, so the package is not dereferenced when there is
    // none.
    ASSERT_TRUE(pkg.ok()) << pkg.error().message;
    // One package is expected for all accepted bodies, so the platform record and the flat keys
    // must yield identical fields. A new accepted case has to use these same values.
    EXPECT_EQ(*pkg, (self_update::Package{"1.6.0", "https://x/t.AppImage", "s", "appimage"}));
  } else {
    ASSERT_FALSE(pkg.ok());
    EXPECT_EQ(pkg.error().message, GetParam().expected_error);
  }
}

// Expected when the manifest's version is not above the running one, whether equal, older or a
// pre-release of it.
const std::string kGone = "the update is no longer published — try again later";
const std::string kBad = "the update server sent an unexpected response";
const std::string kCannot = "this build can't install the published update itself";

// 1.5.1-rc.1 orders before 1.5.1, so it is no update. The version "1.6" is offered by the check
// above but refused here, because an install needs all three numbers. The two format cases differ
// on purpose: nsis is a known format that this build cannot install, while zip is not recognised
// and makes the response a bad one.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ManifestPackage,
    testing::Values(
        PackageCase{"PlatformRecord", R"({"version":"1.6.0","platforms":{"linux-x86_64":)" + kRecord + "}}", ""},
        PackageCase{"FlatKeys", R"({"version":"1.6.0","url":"https://x/t.AppImage","signature":"s","format":"appimage"})", ""},
        PackageCase{"SameVersion", R"({"version":"1.5.1","platforms":{"linux-x86_64":)" + kRecord + "}}", kGone},
        PackageCase{"PreReleaseOfRunning", R"({"version":"1.5.1-rc.1","url":"https://x/t.AppImage","signature":"s","format":"appimage"})", kGone},
        PackageCase{"Older", R"({"version":"v1.4.9","url":"https://x/t.AppImage","signature":"s","format":"appimage"})", kGone},
        PackageCase{"TwoNumbers", R"({"version":"1.6","url":"https://x/t.AppImage","signature":"s","format":"appimage"})", kBad},
        PackageCase{"NoRecord", R"({"version":"1.6.0","platforms":{"windows-x86_64":)" + kRecord + "}}",
                    "no linux-x86_64 build is published for this release"},
        PackageCase{"OtherFormat", R"({"version":"1.6.0","url":"https://x/t.exe","signature":"s","format":"nsis"})", kCannot},
        PackageCase{"UnknownFormat", R"({"version":"1.6.0","url":"https://x/t","signature":"s","format":"zip"})", kBad},
        PackageCase{"MissingSignature", R"({"version":"1.6.0","url":"https://x/t.AppImage","format":"appimage"})", kBad},
        PackageCase{"PlainHttpUrl", R"({"version":"1.6.0","url":"http://x/t.AppImage","signature":"s","format":"appimage"})", kBad}),
    [](const testing::TestParamInfo<PackageCase>& i) { return std::string(i.param.name); });

TEST(ManifestFileName, TakesLastPathSegment) {
  // The query and fragment are cut off before the last segment is taken.
  EXPECT_EQ(self_update::file_name_of_url("https://h/a/b/Tolvane-1.6.0.AppImage?x=1#f"), "Tolvane-1.6.0.AppImage");
  // With no path after the host the result is empty; the host itself must not be taken for a file
  // name.
  EXPECT_EQ(self_update::file_name_of_url("https://h"), "");
  EXPECT_EQ(self_update::file_name_of_url("https://h/dir/"), "");
}

}  // namespace
