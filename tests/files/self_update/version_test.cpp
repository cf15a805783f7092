// Version texts: the lenient triple the check compares with, and the strict
// semantic version an install needs, with its ordering.
#include <gtest/gtest.h>

#include "files/self_update/version.h"

namespace {

using self_update::VersionTriple;

struct TripleCase {
  const char* text;
  // nullopt means the text holds no readable version, which differs from a triple of zeros.
  std::optional<VersionTriple> expected;
};

class LenientVersion : public testing::TestWithParam<TripleCase> {};

TEST_P(LenientVersion, ReadsTriple) {
  EXPECT_EQ(self_update::parse_version(GetParam().text), GetParam().expected) << GetParam().text;
}

// Missing numbers count as zero, so "v1.6" reads as 1.6.0, and whatever follows the third number
// is ignored, even ".x". A part must fit 32 bits: 4294967295 is read, 4294967296 is refused and
// does not wrap. One leading v of either case is dropped, but not two.
INSTANTIATE_TEST_SUITE_P(
    Texts, LenientVersion,
    testing::Values(TripleCase{" v1.6 ", VersionTriple{1, 6, 0}}, TripleCase{"V2.0", VersionTriple{2, 0, 0}},
                    TripleCase{"1.5.1-beta.2", VersionTriple{1, 5, 1}}, TripleCase{"1.5.1+build.7", VersionTriple{1, 5, 1}},
                    TripleCase{"2.0.0.9", VersionTriple{2, 0, 0}}, TripleCase{"2.0.0.x", VersionTriple{2, 0, 0}},
                    TripleCase{"4294967295.0.1", VersionTriple{4294967295u, 0, 1}},
                    TripleCase{"1..2", std::nullopt}, TripleCase{"", std::nullopt}, TripleCase{"v", std::nullopt},
                    TripleCase{"1.x", std::nullopt}, TripleCase{"+1", std::nullopt},
                    TripleCase{"4294967296", std::nullopt}, TripleCase{"abc", std::nullopt},
                    TripleCase{"vv1.0.0", std::nullopt}));

// Whether the published text is newer than the running one, as the check
// decides it.
struct NewerCase {
  const char* published;
  bool newer_than_1_5_1;
};

class NewerByTriple : public testing::TestWithParam<NewerCase> {};

TEST_P(NewerByTriple, ComparesMajorMinorPatch) {
  auto running = self_update::parse_version("1.5.1");
  auto published = self_update::parse_version(GetParam().published);
  // Both texts must parse before the triples are compared, so an unreadable published version
  // counts as not newer.
  bool newer = running && published && *published > *running;
  EXPECT_EQ(newer, GetParam().newer_than_1_5_1) << GetParam().published;
}

// Parts compare as numbers, so 1.5.10 is above 1.5.1. The suffix of 1.5.1-beta is dropped, which
// leaves it equal to the running version and therefore not newer.
INSTANTIATE_TEST_SUITE_P(Texts, NewerByTriple,
                         testing::Values(NewerCase{"1.5.2", true}, NewerCase{"1.6", true}, NewerCase{"v2.0.0", true},
                                         NewerCase{"1.5.10", true}, NewerCase{"1.5.1", false},
                                         NewerCase{"v1.5.1", false}, NewerCase{"1.5.1-beta", false},
                                         NewerCase{"1.5.0", false}, NewerCase{"1.4.9", false},
                                         NewerCase{"abc", false}));

struct StrictCase {
  const char* text;
  bool valid;
};

class StrictVersion : public testing::TestWithParam<StrictCase> {};

TEST_P(StrictVersion, AcceptsOnlyFullSemanticVersions) {
  EXPECT_EQ(self_update::parse_semver(GetParam().text).has_value(), GetParam().valid) << GetParam().text;
}

// Several texts the lenient reader takes are refused here: "1.6", a capital V, a leading space and
// a fourth number. Leading zeros are refused in the core numbers and in numeric pre-release parts,
// as are empty parts after "-" or "+". The last case has 20 digits and exceeds even 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrictVersion,
    testing::Values(StrictCase{"1.6.0", true}, StrictCase{"v1.6.0", true}, StrictCase{"1.6.0-rc.1+exp.sha.5114f85", true},
                    StrictCase{"1.6.0+build", true}, StrictCase{"1.6", false}, StrictCase{"V1.6.0", false},
                    StrictCase{"vv1.6.0", false}, StrictCase{" 1.6.0", false}, StrictCase{"01.6.0", false},
                    StrictCase{"1.6.0-01", false}, StrictCase{"1.6.0-", false}, StrictCase{"1.6.0-a..b", false},
                    StrictCase{"1.6.0+", false}, StrictCase{"1.6.0.1", false}, StrictCase{"1.6.x", false},
                    StrictCase{"99999999999999999999.0.0", false}));

// Each row is in ascending order of precedence (the worked list of the
// semantic-versioning rules plus the numeric cases a text comparison gets
// wrong).
TEST(SemverOrder, FollowsPrecedenceRules) {
  // A numeric part ranks below a textual one, so alpha.1 comes before alpha.beta, and a longer
  // list of parts ranks above its own prefix. As text, beta.11 would sort before beta.2 and 1.10.0
  // before 1.2.0.
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                             "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.2.0", "1.10.0", "2.0.0"};
  // Compares neighbours in both directions, eleven pairs for the twelve entries. A new entry must
  // go at its place in the order.
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto lo = self_update::parse_semver(ascending[i]);
    auto hi = self_update::parse_semver(ascending[i + 1]);
    ASSERT_TRUE(lo && hi) << ascending[i] << " " << ascending[i + 1];
    EXPECT_EQ(self_update::compare_semver(*lo, *hi), std::strong_ordering::less) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_EQ(self_update::compare_semver(*hi, *lo), std::strong_ordering::greater) << ascending[i + 1] << " > " << ascending[i];
  }
  // Build metadata and the leading v take no part in the ordering, so these two compare equal.
  auto a = self_update::parse_semver("v1.0.0+one");
  auto b = self_update::parse_semver("1.0.0+two");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(self_update::compare_semver(*a, *b), std::strong_ordering::equal);
}

}  // namespace
