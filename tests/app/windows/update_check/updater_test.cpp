// The manifest fetch and the install against a local HTTPS server with a
// test CA: size limits, statuses, refused plain-http addresses and
// redirects, the download cap, the signature gate before anything is
// written, and the launch with exactly [path].
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/windows/update_check/https.h"
#include "app/windows/update_check/updater.h"

// Runs the manifest fetch, the raw HTTPS read and the whole install against a Python server that
// is started once per test suite and serves files from a shared folder. A typical test writes its
// manifest and installer there, builds a config that points at them, and makes the call. It then
// checks the outcome or slot status, the paths recorded by the fake launch, and what is left under
// its own install root. URLs can only be built once SetUpTestSuite has read the port. The tests of
// the real launcher and of the manifest address need no server.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using update_check::CheckFailure;
using update_check::CheckOutcome;
using update_check::CheckSuccess;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream closes at the end of the statement, so the bytes are written out before a
// following request can ask for the file. Older content is replaced.
void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

fs::path fixture(const char* name) { return fs::path(TOLVANE_SOURCE_DIR) / "tests/support/update_release" / name; }

// Three bytes become four characters. One byte left over gives two characters and "==", two give
// three and "=": "M" becomes "TQ==" and "Ma" becomes "TWE=".
std::string b64_of_file(const fs::path& p) {
  // The base64 alphabet by hand: this test folder links no codec.
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string in = slurp(p), out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for a file of fewer than two bytes.
  for (; i + 2 < in.size(); i += 3) {
    // The casts keep bytes from 0x80 up from being sign-extended into the bits of their
    // neighbours.
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  if (i < in.size()) {
    unsigned v = (unsigned char)in[i] << 16 | (i + 1 < in.size() ? (unsigned char)in[i + 1] << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

class UpdateServer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run side by side out of each other's folder.
    folder_ = fs::temp_directory_path() / ("tolvane-update-server-" + std::to_string(::getpid()));
    // Each suite built on this fixture comes through here again in the same process. A port file
    // left from before would end the wait below too early and give a dead port.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::string script = std::string(TOLVANE_SOURCE_DIR) + "/tests/support/https_test_server.py";
    std::string dir = folder_.string();
    std::string python = "python3";
    // The argument array wants writable char pointers, so it points into the local strings, which
    // outlive the spawn call.
    char* argv[] = {python.data(), script.data(), dir.data(), nullptr};
    ASSERT_EQ(posix_spawnp(&server_, "python3", nullptr, nullptr, argv, environ), 0);
    // The server makes its certificates first: a generous bound for a loaded machine.
    for (int i = 0; i < 1200 && !fs::exists(folder_ / "port"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(folder_ / "port")) << "test server did not start";
    port_ = slurp(folder_ / "port");
  }
  static void TearDownTestSuite() {
    // Zero means no server was started; kill with process id 0 would signal the test's own process
    // group.
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    // With an error code the removal does not throw, so a leftover file cannot fail the teardown.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  static std::string url(const std::string& route) { return "https://localhost:" + port_ + route; }

  // Gives a config that trusts the test CA and key, runs as 1.5.1 and installs under this test's
  // root. Its launch only records the path and reports success, so nothing is started. The lambda
  // holds this, so the config must not outlive the fixture.
  self_update::UpdateConfig config(const std::string& manifest_route) {
    self_update::UpdateConfig c;
    c.manifest_url = url(manifest_route);
    c.ca_file = (folder_ / "ca.pem").string();
    c.public_key = b64_of_file(fixture("test.pub"));
    c.running_version = "1.5.1";
    c.temp_root = install_root_;
    c.launch = [this](const std::string& path) {
      launched_.push_back(path);
      return base::Status{};
    };
    return c;
  }

  void SetUp() override {
    // Parameterized tests have a slash in their name, which would make nested folders.
    // VerifiesBeforeWriting/Signed becomes root-VerifiesBeforeWriting_Signed. A folder per test is
    // what lets the tests demand that it is empty after a failure.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : name)
      if (ch == '/') ch = '_';
    install_root_ = folder_ / ("root-" + name);
    fs::create_directories(install_root_);
  }

  // The static members describe the running server and last for the suite. install_root_ and
  // launched_ start afresh for each test, since GoogleTest builds a new fixture object every time.
  static inline fs::path folder_;
  static inline pid_t server_ = 0;
  static inline std::string port_;
  fs::path install_root_;
  std::vector<std::string> launched_;
};

// Body text of a manifest for the stub release.
std::string stub_manifest(const std::string& version, const std::string& installer_url, const std::string& signature) {
  // The values are pasted in without JSON escaping, so they must hold no quotes, backslashes or
  // line breaks.
  return R"({"version":")" + version + R"(","platforms":{"linux-x86_64":{"url":")" + installer_url +
         R"(","signature":")" + signature + R"(","format":"appimage"}}})";
}

// The name serves as both test name and file name, so it must be unique in the table and keep to
// letters, digits and underscores.
struct FetchCase {
  const char* name;
  std::string file_body;  // served as /file/<name>.json when not empty
  std::string route;      // empty: /file/<name>.json
  CheckOutcome expected;
};

class ManifestFetch : public UpdateServer, public testing::WithParamInterface<FetchCase> {};

// Spaces after the object are valid JSON, so the size can be set without changing the meaning. The
// object takes 19 bytes; a smaller size would cut it off.
std::string padded(std::size_t size) {
  std::string body = R"({"version":"1.6.0"})";
  body.resize(size, ' ');
  return body;
}

TEST_P(ManifestFetch, GivesOutcome) {
  const FetchCase& c = GetParam();
  const std::string file = std::string(c.name) + ".json";
  if (!c.file_body.empty()) put(folder_ / file, c.file_body);
  std::string route = c.route.empty() ? "/file/" + file : c.route;
  if (route.find("PORT") != std::string::npos) route.replace(route.find("PORT"), 4, port_);
  self_update::UpdateConfig cfg = config(route);
  // A route that is already a full address replaces the one config built, which is how the plain
  // http case gets past the https prefix in url().
  if (route.starts_with("http")) cfg.manifest_url = route;
  EXPECT_EQ(self_update::fetch_manifest(cfg), c.expected);
}

// One text covers a refused redirect, a plain http address and an unknown certificate, so a match
// shows that the fetch was given up but not at which step.
const CheckOutcome kUnreachable = CheckFailure{"couldn't reach the update server — check your internet connection"};

// The limit is inclusive: 16384 bytes pass and 16385 fail. The second field of CheckSuccess is
// true only in the row whose manifest carries a url, and the "v" in front of a version is kept. In
// NulThenText the NUL is appended as a character, so the body goes on behind it; a parser that
// stopped there would wrongly accept the first part. Status 204 is a success code, yet without a
// manifest it counts as an unexpected response.
INSTANTIATE_TEST_SUITE_P(
    Responses, ManifestFetch,
    testing::Values(FetchCase{"AtLimit", padded(16384), "", CheckSuccess{"1.6.0", false}},
                    FetchCase{"OverLimit", padded(16385), "", CheckFailure{"the update server sent an unexpected response"}},
                    FetchCase{"WithoutLength", R"({"version":"v1.6.0","url":"u"})", "/nolength/WithoutLength.json",
                              CheckSuccess{"v1.6.0", true}},
                    FetchCase{"HttpsRedirect", R"({"version":"1.6.0"})", "/to-https/HttpsRedirect.json",
                              CheckSuccess{"1.6.0", false}},
                    FetchCase{"NotFound", "", "/status/404", CheckFailure{"the update server returned HTTP 404"}},
                    FetchCase{"NulThenText", std::string(R"({"version":"1.6.0"})") + '\0' + " this is not JSON {{{",
                              "", CheckFailure{"the update server sent an unexpected response"}},
                    FetchCase{"NoContent", "", "/status/204", CheckFailure{"the update server sent an unexpected response"}},
                    FetchCase{"HttpRedirect", R"({"version":"1.6.0"})", "/to-http/HttpRedirect.json", kUnreachable},
                    FetchCase{"PlainHttpAddress", "", "http://localhost:PORT/file/x.json", kUnreachable},
                    FetchCase{"NotAnAddress", "", " https://localhost:PORT/file/x.json", kUnreachable}),
    [](const testing::TestParamInfo<FetchCase>& i) { return std::string(i.param.name); });

TEST_F(UpdateServer, UnknownCertificateIsUnreachable) {
  // The manifest itself is valid, so only the certificate can make this fetch fail.
  put(folder_ / "trusted.json", R"({"version":"1.6.0"})");
  self_update::UpdateConfig cfg = config("/file/trusted.json");
  cfg.ca_file = fixture("test.pub").string();  // not a CA: the server's certificate is unknown
  EXPECT_EQ(self_update::fetch_manifest(cfg), kUnreachable);
}

const std::string kSigFailed = "the downloaded update failed its signature check and was discarded";

// The body never takes more memory than the cap: a buffer that grew by
// doubling would end past a cap that is no power of two.
TEST_F(UpdateServer, BodyStopsAtCap) {
  struct Row {
    const char* route;
    std::uint64_t cap;
    bool over_cap;
    std::uint64_t most_memory;  // the body's buffer at most
  };
  // 1 MiB and one byte, 1048577. A buffer doubling from 1 MiB would reach 2097152 and fail the
  // capacity check.
  constexpr std::uint64_t kOddCap = (1u << 20) + 1;
  put(folder_ / "small.bin", std::string(3000, 'x'));
  const Row rows[] = {
      {"/endless", kOddCap, true, kOddCap},
      {"/chunked-endless", kOddCap, true, kOddCap},
      {"/huge", self_update::kInstallerCap, true, self_update::kInstallerCap},
      // A length announced under the cap is all that is set aside.
      {"/file/small.bin", self_update::kInstallerCap, false, 3000},
  };
  for (const Row& r : rows) {
    update_check::HttpsRequest req;
    req.url = url(r.route);
    req.ca_file = (folder_ / "ca.pem").string();
    req.max_bytes = r.cap;
    auto got = update_check::https_get(req);
    // Running over the cap is no error: the call succeeds, sets over_cap and hands back at most
    // cap bytes. Callers have to look at the flag before they use the body.
    ASSERT_TRUE(got.ok()) << r.route << ": " << got.error().detail;
    EXPECT_EQ(got->over_cap, r.over_cap) << r.route;
    EXPECT_LE(got->body.size(), r.cap) << r.route;
    // Capacity is checked as well as size, since memory set aside but not filled would not show in
    // size().
    EXPECT_LE(got->body.capacity(), r.most_memory) << r.route;
  }
}

// Transfers that stay under 1 KiB/s for the stall window (shortened here to
// 2 s) end with the download server named, whether the manifest's re-read
// or the installer trickles; nothing reaches the disk. A body at 2 KiB/s
// outlasts the window and still arrives whole: it reaches the signature
// check, which this unsigned body fails.
TEST_F(UpdateServer, SlowTransfersEnd) {
  struct Row {
    const char* name;
    int manifest_rate;   // bytes a second; 0: sent at once
    int installer_rate;  // bytes a second
    std::string expected;
  };
  const std::string kDownloadServer = "couldn't reach the download server — check your internet connection";
  const Row rows[] = {
      {"OneBytePerSecond", 0, 1, kDownloadServer},
      {"TwoBytesPerSecond", 0, 2, kDownloadServer},
      {"FiveHundredBytesPerSecond", 0, 500, kDownloadServer},
      {"TrickledManifest", 2, 4096, kDownloadServer},
      {"TwoKiBPerSecondArrives", 0, 2048, kSigFailed},
  };
  // Four seconds of body at 2 KiB/s.
  put(folder_ / "slow.AppImage", std::string(8192, '#'));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string manifest = std::string(r.name) + ".json";
    // The signature belongs to the stub and not to the row of '#' characters served here, so a
    // body that arrives whole ends in kSigFailed. That message is the proof that the transfer was
    // not cut off.
    put(folder_ / manifest,
        stub_manifest("1.6.0", url("/slow/" + std::to_string(r.installer_rate) + "/slow.AppImage"),
                      b64_of_file(fixture("stub.AppImage.minisig"))));
    self_update::UpdateConfig cfg =
        config(r.manifest_rate > 0 ? "/slow/" + std::to_string(r.manifest_rate) + "/" + manifest : "/file/" + manifest);
    cfg.stall_timeout_s = 2;
    update_check::InstallSlot slot;
    self_update::install_update(slot, cfg);
    const auto end = update_check::read_install_status(slot);
    ASSERT_TRUE(std::holds_alternative<update_check::InstallFailed>(end));
    EXPECT_EQ(std::get<update_check::InstallFailed>(end).message, r.expected);
    // The rows share one install root, so each must leave it empty for the next one's check to
    // mean anything.
    EXPECT_TRUE(fs::is_empty(install_root_));
  }
  EXPECT_TRUE(launched_.empty());
}

// A download still going faster than the stall floor ends once it has run
// its time limit in all: 1,300 bytes a second of a 4 MB installer would take
// 51 minutes. Builds with the update test hooks take a shorter limit from
// the environment, here 20 s; a build without them ignores the variable.
TEST_F(UpdateServer, DownloadEndsAtItsTimeLimit) {
  ::setenv("TOLVANE_UPDATE_TEST_DOWNLOAD_LIMIT_S", "20", 1);
  // The limit is read from the environment during this call, so the variable is set only around it
  // and is gone again before the skip below can leave the test.
  const long limit = self_update::default_config().download_limit_s;
  ::unsetenv("TOLVANE_UPDATE_TEST_DOWNLOAD_LIMIT_S");
  // 1800 s is the ordinary limit. Getting it back shows that the variable was ignored, and the
  // test would then have to wait half an hour.
  if (limit == 30 * 60) GTEST_SKIP() << "built without the update test hooks";
  ASSERT_EQ(limit, 20);

  put(folder_ / "long.AppImage", std::string(4'000'000, '#'));
  // 1,300 bytes a second lies above the stall floor of 1,024, so only the total limit can end this
  // download, after roughly 26,000 of the 4,000,000 bytes.
  put(folder_ / "long.json", stub_manifest("1.6.0", url("/slow/1300/long.AppImage"),
                                           b64_of_file(fixture("stub.AppImage.minisig"))));
  self_update::UpdateConfig cfg = config("/file/long.json");
  // config() fills in its own values and does not start from default_config(), so the shortened
  // limit has to be carried over by hand.
  cfg.download_limit_s = limit;
  update_check::InstallSlot slot;
  self_update::install_update(slot, cfg);
  const auto end = update_check::read_install_status(slot);
  ASSERT_TRUE(std::holds_alternative<update_check::InstallFailed>(end));
  EXPECT_EQ(std::get<update_check::InstallFailed>(end).message,
            "couldn't reach the download server — check your internet connection");
  EXPECT_TRUE(fs::is_empty(install_root_));
  EXPECT_TRUE(launched_.empty());
}

// Folders are left out, so an empty result can still hide an empty folder; tests that care also
// call fs::is_empty. The order is unspecified, and a missing root throws.
std::vector<fs::path> files_under(const fs::path& root) {
  std::vector<fs::path> out;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) out.push_back(e.path());
  return out;
}

struct InstallCase {
  const char* name;
  const char* served_version;
  bool flip_byte;
  const char* public_key_file;
  std::string edited_comment;  // replaces the trusted comment line when set
  std::string expected_failure;  // empty: installed and launched
  bool keep_running = false;     // the started installer leaves the editor running
};

class Install : public UpdateServer, public testing::WithParamInterface<InstallCase> {};


// Builds a release from the signed stub, spoils one part of it where the case says so, and runs
// the whole install. A good release must be launched once from a private folder; a bad one must
// leave no launch, no file and no exit request.
TEST_P(Install, VerifiesBeforeWriting) {
  const InstallCase& c = GetParam();
  const std::string stub_name = std::string(c.name) + ".AppImage";
  std::string stub = slurp(fixture("stub.AppImage"));
  // One flipped bit keeps the length the same, so only a check of the content can notice it.
  if (c.flip_byte) stub[2] ^= 0x01;
  std::string sig = slurp(fixture("stub.AppImage.minisig"));
  if (!c.edited_comment.empty()) {
    // The search includes the line break because the first line of a minisign file, "untrusted
    // comment: ", contains the same words. Adding 1 steps over the break, so the replacement keeps
    // the line structure.
    const auto at = sig.find("\ntrusted comment: ") + 1;
    const auto end = sig.find('\n', at);
    sig.replace(at, end - at, "trusted comment: " + c.edited_comment);
  }
  put(folder_ / (std::string(c.name) + ".minisig"), sig);
  // The signature names the file "stub.AppImage".
  put(folder_ / "stub.AppImage", stub);
  put(folder_ / (std::string(c.name) + ".json"),
      stub_manifest(c.served_version, url("/file/stub.AppImage"),
                    b64_of_file(folder_ / (std::string(c.name) + ".minisig"))));
  self_update::UpdateConfig cfg = config("/file/" + std::string(c.name) + ".json");
  cfg.public_key = b64_of_file(fixture(c.public_key_file));
  cfg.end_after_start = !c.keep_running;
  update_check::InstallSlot slot;
  self_update::install_update(slot, cfg);
  const update_check::InstallStatus end = update_check::read_install_status(slot);
  if (c.expected_failure.empty()) {
    // Either the editor ends, or the install counts as done and it stays.
    EXPECT_EQ(std::holds_alternative<update_check::InstallStarting>(end), !c.keep_running);
    EXPECT_EQ(std::holds_alternative<update_check::InstallDone>(end), c.keep_running);
    // The exit request is what ends the editor, so it must be set only when the installer was
    // started and the editor is not meant to stay.
    EXPECT_EQ(update_check::exit_requested(slot), !c.keep_running);
    ASSERT_EQ(launched_.size(), 1u);
    const fs::path path = launched_[0];
    EXPECT_EQ(slurp(path), stub);
    struct stat file {}, dir {};
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &dir), 0);
    // The mask keeps the permission bits along with setuid, setgid and sticky, so 0700 means that
    // the owner alone has access and no special bit is set.
    EXPECT_EQ(file.st_mode & 07777, 0700u);
    EXPECT_EQ(dir.st_mode & 07777, 0700u);
    // The installer lies two levels below the root, as root/private folder/file. The private
    // folder is what the mode check on dir looks at.
    EXPECT_EQ(path.parent_path().parent_path(), install_root_);
  } else {
    ASSERT_TRUE(std::holds_alternative<update_check::InstallFailed>(end));
    EXPECT_EQ(std::get<update_check::InstallFailed>(end).message, c.expected_failure);
    EXPECT_FALSE(update_check::exit_requested(slot));
    EXPECT_TRUE(launched_.empty());
    EXPECT_TRUE(files_under(install_root_).empty());
    // Stricter than the line before: an empty private folder left behind would pass there and fail
    // here.
    EXPECT_TRUE(fs::is_empty(install_root_));
  }
}

// FlippedByte, OtherKey and EditedComment spoil the file, the key and the signed comment in turn,
// and all three give the same message. EditedComment still names the right version and file, so
// only the signature over the comment can reject it. In OlderComment the signature is genuine, but
// its comment does not match the served 1.7.0. NotNewer serves the running version, 1.5.1, and is
// turned down as no longer published.
INSTANTIATE_TEST_SUITE_P(
    Releases, Install,
    testing::Values(InstallCase{"Signed", "1.6.0", false, "test.pub", "", ""},
                    InstallCase{"SignedEditorStays", "1.6.0", false, "test.pub", "", "", true},
                    InstallCase{"FlippedByte", "1.6.0", true, "test.pub", "", kSigFailed},
                    InstallCase{"OtherKey", "1.6.0", false, "other.pub", "", kSigFailed},
                    InstallCase{"EditedComment", "1.6.0", false, "test.pub", "version:1.6.0 file:stub.AppImage x", kSigFailed},
                    // The signed 1.6.0 served as a newer release.
                    InstallCase{"OlderComment", "1.7.0", false, "test.pub", "", kSigFailed},
                    InstallCase{"NotNewer", "1.5.1", false, "test.pub", "",
                                "the update is no longer published — try again later"}),
    [](const testing::TestParamInfo<InstallCase>& i) { return std::string(i.param.name); });

TEST_F(UpdateServer, InstallReportsDownloadProblems) {
  struct Row {
    std::string installer_url;
    std::string expected;
  };
  const Row rows[] = {
      {url("/status/404"), "Download request failed with status: 404"},
      {url("/huge"), "the update is too large to download (over 512 MiB)"},
      {url("/to-http/stub.AppImage"), "couldn't reach the download server — check your internet connection"},
  };
  // The file exists, so the row that redirects to plain http fails because of the redirect and not
  // for want of a file.
  put(folder_ / "stub.AppImage", slurp(fixture("stub.AppImage")));
  for (const Row& r : rows) {
    // Each row fails in the download, before the signature would matter. The manifest is
    // overwritten for every row, so the config can keep the same route.
    put(folder_ / "problem.json", stub_manifest("1.6.0", r.installer_url, "c2ln"));
    update_check::InstallSlot slot;
    self_update::install_update(slot, config("/file/problem.json"));
    const auto end = update_check::read_install_status(slot);
    ASSERT_TRUE(std::holds_alternative<update_check::InstallFailed>(end)) << r.installer_url;
    EXPECT_EQ(std::get<update_check::InstallFailed>(end).message, r.expected);
    EXPECT_TRUE(fs::is_empty(install_root_));
  }
  EXPECT_TRUE(launched_.empty());
}

// An installer that cannot start from the temporary folder (mounted
// without execute rights, say) is written again into a fresh private folder
// under the per-user folder and started from there; when that fails too the
// dialog says the installer failed to start, the reasons go to standard
// error and neither folder keeps a file.
TEST_F(UpdateServer, InstallerStartsFromTheUserFolderWhenTheTemporaryOneRefuses) {
  struct Row {
    const char* name;
    bool temp_refuses;
    bool user_folder_refuses;
    const char* launched_under;  // "temp", "user" or "" (none started)
  };
  const Row rows[] = {
      {"TemporaryFolderStarts", false, false, "temp"},
      {"UserFolderStarts", true, false, "user"},
      {"BothRefuse", true, true, ""},
  };
  put(folder_ / "stub.AppImage", slurp(fixture("stub.AppImage")));
  put(folder_ / "fallback.json", stub_manifest("1.6.0", url("/file/stub.AppImage"),
                                               b64_of_file(fixture("stub.AppImage.minisig"))));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Only the temporary folder is created here; the per-user folder does not exist yet, so the
    // install has to make it before it can write there.
    const fs::path user_folder = install_root_ / r.name / "per-user";
    const fs::path temp = install_root_ / r.name / "tmp";
    fs::create_directories(temp);
    std::vector<std::string> started;
    self_update::UpdateConfig cfg = config("/file/fallback.json");
    cfg.temp_root = temp;
    cfg.fallback_root = user_folder;
    cfg.end_after_start = false;
    // Stands for a folder that refuses execution: going up two levels from the installer gives the
    // root it was written under, and that decides the answer. Only paths that were accepted are
    // recorded.
    cfg.launch = [&](const std::string& path) -> base::Status {
      const fs::path root = fs::path(path).parent_path().parent_path();
      if ((root == temp && r.temp_refuses) || (root == user_folder && r.user_folder_refuses))
        return base::error("installer failed to start (Permission denied)");
      started.push_back(path);
      return {};
    };
    update_check::InstallSlot slot;
    testing::internal::CaptureStderr();
    self_update::install_update(slot, cfg);
    // The capture has to be ended before the assertions, which may leave the test early, and
    // before the next row starts its own.
    const std::string err = testing::internal::GetCapturedStderr();
    const auto end = update_check::read_install_status(slot);
    const std::string under = r.launched_under;
    if (under.empty()) {
      ASSERT_TRUE(std::holds_alternative<update_check::InstallFailed>(end));
      // The dialog gets the short text without the reason in brackets; the reason is looked for on
      // standard error.
      EXPECT_EQ(std::get<update_check::InstallFailed>(end).message, "installer failed to start");
      EXPECT_NE(err.find("Permission denied"), std::string::npos) << err;
      EXPECT_TRUE(started.empty());
    } else {
      EXPECT_TRUE(std::holds_alternative<update_check::InstallDone>(end));
      ASSERT_EQ(started.size(), 1u);
      const fs::path path = started[0];
      EXPECT_EQ(path.parent_path().parent_path(), under == "temp" ? temp : user_folder);
      EXPECT_EQ(slurp(path), slurp(fixture("stub.AppImage")));
      struct stat dir {};
      ASSERT_EQ(::stat(path.parent_path().c_str(), &dir), 0);
      EXPECT_EQ(dir.st_mode & 07777, 0700u);
    }
    // Only the started installer's folder remains anywhere.
    const std::size_t files = files_under(install_root_ / r.name).size();
    // One file when an installer was started, none when both folders refused. A copy left in the
    // refusing folder would make the count too high.
    EXPECT_EQ(files, started.size());
    if (under == "user") {
      // After the fallback the private folder of the first try must be gone too, not just the file
      // in it.
      EXPECT_TRUE(fs::is_empty(temp));
    }
  }
}

// The real launcher: the stub records its argument count and arguments, also
// from a folder whose name a shell would expand or split.
TEST(InstallerSpawn, PassesExactlyThePath) {
  const fs::path base = fs::temp_directory_path() / ("tolvane-spawn-" + std::to_string(::getpid()));
  // Spaces, a quote, a variable, backquotes and a semicolon: a path that went through a shell
  // unquoted would arrive changed or in pieces.
  const fs::path odd = base / "it's $HOME `id` ; x";
  fs::create_directories(odd);
  const fs::path out = base / "args.txt";
  // The script writes to a second name and then renames it, so the wait below cannot see a
  // half-written file. It prints the argument count first and its own path second.
  const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$0\" > \"$STUB_OUT.tmp\" && mv \"$STUB_OUT.tmp\" \"$STUB_OUT\"\n";
  auto written = self_update::write_private_installer(odd, "Tolvane-1.6.0.AppImage",
                                                     {reinterpret_cast<const std::uint8_t*>(script.data()), script.size()});
  ASSERT_TRUE(written.ok()) << written.error().message;
  ::setenv("STUB_OUT", out.c_str(), 1);
  ASSERT_TRUE(self_update::spawn_installer(written->string()).ok());
  // The script runs as a separate process and may still be busy when spawn_installer returns, so
  // its result is waited for, up to about 60 s.
  for (int i = 0; i < 1200 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ::unsetenv("STUB_OUT");
  // A count of 0 means that no argument follows the program's own path.
  EXPECT_EQ(slurp(out), "0\n" + written->string() + "\n");
  // A file that does not exist must come back as an error from the call itself, or the fallback to
  // another folder would have nothing to react to.
  EXPECT_FALSE(self_update::spawn_installer((odd / "missing").string()).ok());
  std::error_code ec;
  fs::remove_all(base, ec);
}

}  // namespace

namespace {

TEST(ManifestAddress, EnvironmentOverridesWhenNotEmpty) {
  const char* before = std::getenv("TOLVANE_UPDATE_MANIFEST");
  // Copied at once, because setenv and unsetenv may invalidate the pointer from getenv. Later on,
  // before is only tested for null, to tell unset from empty.
  const std::string saved = before ? before : "";
  struct Row {
    const char* value;  // nullptr: unset
    std::string expected;
  };
  // Unset and empty both give the built-in address. The last row shows that any other value is
  // taken as it is, with the spaces around it kept.
  const Row rows[] = {
      {nullptr, std::string(self_update::kBuiltInManifest)},
      {"", std::string(self_update::kBuiltInManifest)},
      {" https://example.test/m.json ", " https://example.test/m.json "},
  };
  for (const Row& r : rows) {
    if (r.value)
      ::setenv("TOLVANE_UPDATE_MANIFEST", r.value, 1);
    else
      ::unsetenv("TOLVANE_UPDATE_MANIFEST");
    EXPECT_EQ(self_update::manifest_url(), r.expected) << (r.value ? r.value : "(unset)");
  }
  // Puts the variable back as it was, so other tests in the same process see the environment they
  // started with.
  if (before)
    ::setenv("TOLVANE_UPDATE_MANIFEST", saved.c_str(), 1);
  else
    ::unsetenv("TOLVANE_UPDATE_MANIFEST");
  EXPECT_TRUE(self_update::kBuiltInManifest.starts_with("https://"));
  EXPECT_TRUE(self_update::kBuiltInManifest.ends_with("latest.json"));
}

}  // namespace
