/*
 * Fetches the published manifest for a check and carries out a whole install. Both block, so
 * update_check runs them on worker threads with an UpdateConfig built beforehand. An install reads
 * the manifest again, downloads the package, verifies its signature, and only then writes the
 * bytes to disk and launches them; that order must hold, since the signature check covers the
 * bytes in memory. The check returns its outcome, while an install reports progress and failures
 * through the install slot.
 */
#include "app/windows/update_check/updater.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>

#include "app/shell/resource/resource.h"
#include "app/windows/update_check/https.h"
#include "base/version.h"
#include "files/self_update/manifest.h"
#include "files/self_update/signature.h"

#ifndef TOLVANE_UPDATE_PUBLIC_KEY
#define TOLVANE_UPDATE_PUBLIC_KEY ""
#endif

namespace self_update {

namespace {

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1));
}

update_check::InstallFailed failed(std::string message) { return {std::move(message)}; }

}  // namespace

std::string manifest_url() {
  std::string v = env_or_empty("TOLVANE_UPDATE_MANIFEST");
  return v.empty() ? std::string(kBuiltInManifest) : v;
}

UpdateConfig default_config() {
  UpdateConfig config;
  config.manifest_url = manifest_url();
  config.public_key = TOLVANE_UPDATE_PUBLIC_KEY;
#ifdef TOLVANE_UPDATE_TEST_HOOKS
  // Test builds only: a local test server's CA and a test signing key.
  config.ca_file = env_or_empty("TOLVANE_UPDATE_TEST_CA");
  if (std::string key = env_or_empty("TOLVANE_UPDATE_TEST_PUBLIC_KEY"); !key.empty()) config.public_key = key;
  config.end_after_start = env_or_empty("TOLVANE_UPDATE_TEST_KEEP_RUNNING") != "1";
  // A shorter download limit, in whole seconds, so a test need not wait half an hour.
  if (const std::string limit = env_or_empty("TOLVANE_UPDATE_TEST_DOWNLOAD_LIMIT_S"); !limit.empty()) {
    char* end = nullptr;
    const long seconds = std::strtol(limit.c_str(), &end, 10);
    // The whole text must be a positive number: "90s" stops at the s and is ignored, as are 0 and
    // negative values, and the limit stays as it was.
    if (end && *end == '\0' && seconds > 0) config.download_limit_s = seconds;
  }
#endif
  config.running_version = std::string(base::kProgramVersion);
  const char* tmp = std::getenv("TMPDIR");
  config.temp_root = tmp && *tmp ? tmp : "/tmp";
  config.fallback_root = resource::app_data_dir();
  config.launch = &spawn_installer;
  return config;
}

bool can_self_install(const UpdateConfig& config) { return !trimmed(config.public_key).empty(); }

update_check::CheckOutcome fetch_manifest(const UpdateConfig& config) {
  update_check::HttpsRequest req;
  req.url = config.manifest_url;
  req.headers = {"Cache-Control: no-cache"};
  req.ca_file = config.ca_file;
  req.max_bytes = kManifestLimit + 1;
  req.total_timeout_s = 10;
  req.connect_timeout_s = 10;
  req.stall_timeout_s = 10;
  auto got = update_check::https_get(req);
  if (!got) {
    if (got.error().kind == update_check::HttpsFailureKind::Read)
      return update_check::CheckFailure{fmt::format("couldn't read the response ({})", got.error().detail)};
    return update_check::CheckFailure{std::string(kCheckUnreachable)};
  }
  // Only 400 and above are refused here; a 204 goes on to read_manifest like any other success,
  // while install_update tells it apart itself.
  if (got->status >= 400) return update_check::CheckFailure{fmt::format("the update server returned HTTP {}", got->status)};
  return read_manifest(got->body);
}

base::Result<std::filesystem::path> write_private_installer(const std::filesystem::path& root,
                                                            std::string_view file_name,
                                                            std::span<const std::uint8_t> data) {
  auto io_error = [](const std::string& what) {
    return base::error(fmt::format("couldn't write the update to disk ({})", what));
  };
  // mkdtemp replaces the X's in this very string, so afterwards templ holds the name of the new
  // folder.
  std::string templ = (root / "tolvane-update-XXXXXX").string();
  if (!mkdtemp(templ.data())) return io_error(std::strerror(errno));  // made 0700
  const std::filesystem::path path = std::filesystem::path(templ) / std::string(file_name);
  // Linux will not run a file that some process has open for writing, so O_CLOEXEC matters: a
  // program started meanwhile by another thread must not inherit this descriptor. O_EXCL insists
  // on creating the file here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) return io_error(std::strerror(errno));
  std::size_t done = 0;
  // write may take less than asked: of 10 bytes it may take 6, and the next round offers the last
  // 4. An interrupted call is simply repeated.
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The reason is read before close and unlink, which can overwrite errno. A write of zero
      // bytes sets no errno, so EIO stands in.
      const std::string why = std::strerror(n < 0 ? errno : EIO);
      ::close(fd);
      ::unlink(path.c_str());
      return io_error(why);
    }
    done += static_cast<std::size_t>(n);
  }
  // The umask may have taken the execute bits away.
  const bool ok = ::fchmod(fd, 0700) == 0 && ::fsync(fd) == 0;
  const std::string why = ok ? "" : std::strerror(errno);
  // close stands first so that it runs even when fchmod or fsync has failed.
  if (::close(fd) != 0 || !ok) {
    ::unlink(path.c_str());
    return io_error(why.empty() ? std::strerror(errno) : why);
  }
  return path;
}

namespace {

// Keeps a failed write apart from a failed start, because only a failed start leads to a second
// try in another folder.
struct Attempt {
  bool written = false;
  bool started = false;
  std::string reason;  // why it was not written or did not start
};

// Writes the installer into a fresh private folder under `root` and starts
// it; a start that fails takes the folder away again.
Attempt write_and_start(const UpdateConfig& config, const std::filesystem::path& root, const std::string& file_name,
                        std::span<const std::uint8_t> bytes) {
  auto path = write_private_installer(root, file_name, bytes);
  if (!path) return {false, false, path.error().message};
  if (auto started = config.launch(path->string()); !started) {
    std::error_code ec;
    // The parent is the folder mkdtemp made, not root. An error while removing is dropped, so the
    // caller still learns why the start failed.
    std::filesystem::remove_all(path->parent_path(), ec);
    return {true, false, started.error().message};
  }
  return {true, true, {}};
}

}  // namespace

void install_update(update_check::InstallSlot& slot, const UpdateConfig& config) {
  auto fail = [&](std::string message) { update_check::set_install_status(slot, failed(std::move(message))); };
  if (!can_self_install(config)) return fail(std::string(kCannotInstallFormat));
  if (!config.launch) return fail(std::string(kInstallerNotStarted));

  // The release is read again from the manifest: the install takes only
  // what is published now. Both transfers belong to the download and share
  // its time limit.
  const auto started = std::chrono::steady_clock::now();
  // With a limit of 1800 and 12.7 seconds spent, the cast drops the fraction and 1788 remain. The
  // floor of 1 matters because https_get takes 0 as no limit at all.
  const auto seconds_left = [&] {
    const auto spent = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    return std::max(config.download_limit_s - static_cast<long>(spent.count()), 1L);
  };
  update_check::HttpsRequest check;
  check.url = config.manifest_url;
  check.headers = {"Accept: application/json", "Cache-Control: no-cache"};
  check.ca_file = config.ca_file;
  check.max_bytes = kManifestLimit + 1;
  check.stall_timeout_s = config.stall_timeout_s;
  check.total_timeout_s = seconds_left();
  auto manifest = update_check::https_get(check);
  if (!manifest) return fail(std::string(kDownloadUnreachable));
  // 204 lies inside the success range tested next, so it has to be caught first to get its own
  // message.
  if (manifest->status == 204) return fail(std::string(kNoLongerPublished));
  if (manifest->status < 200 || manifest->status > 299) return fail(std::string(kUnexpectedResponse));
  auto package = read_package(manifest->body, config.running_version);
  if (!package) return fail(package.error().message);

  update_check::HttpsRequest download;
  download.url = package->url;
  download.headers = {"Accept: application/octet-stream"};
  download.ca_file = config.ca_file;
  download.max_bytes = kInstallerCap;
  download.stall_timeout_s = config.stall_timeout_s;
  download.total_timeout_s = seconds_left();
  // Runs on this thread inside https_get after each read, so the reference to the slot stays
  // valid.
  download.on_read = [&slot](std::uint64_t received, std::optional<std::uint64_t> total) {
    update_check::set_install_status(slot, update_check::InstallDownloading{received, total});
  };
  auto body = update_check::https_get(download);
  if (!body) return fail(std::string(kDownloadUnreachable));
  if (body->status < 200 || body->status > 299)
    return fail(fmt::format("Download request failed with status: {}", body->status));
  if (body->over_cap) return fail("the update is too large to download (over 512 MiB)");

  // Only a view: body must stay alive until the last write attempt, which uses these same bytes.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body->body.data()),
                                            body->body.size());
  const std::string file_name = file_name_of_url(package->url);
  // The file name handed over is the one from the package's address, not the name used on disk
  // below. A failure ends the install before anything is written.
  if (auto ok = verify_update_signature(bytes, package->signature, config.public_key, {package->version, file_name});
      !ok)
    return fail(ok.error().message);

  update_check::set_install_status(slot, update_check::InstallStarting{});
  std::string version = package->version;
  // Both "v1.2.3" and "1.2.3" give "Tolvane-1.2.3.AppImage".
  if (version.starts_with('v')) version.erase(0, 1);
  const std::string installer_name = "Tolvane-" + version + ".AppImage";
  // A write that fails in the temporary folder is reported as it is; a
  // start that fails there (the folder may be mounted without execute
  // rights) is tried once more from the per-user folder.
  const Attempt first = write_and_start(config, config.temp_root, installer_name, bytes);
  if (!first.written) return fail(first.reason);
  Attempt last = first;
  if (!first.started && !config.fallback_root.empty()) {
    std::fprintf(stderr, "[update] the installer did not start from %s (%s); trying %s\n",
                 config.temp_root.string().c_str(), first.reason.c_str(), config.fallback_root.string().c_str());
    std::error_code ec;
    // mkdtemp needs an existing parent. An error here is not looked at, because the write that
    // follows then fails by itself.
    std::filesystem::create_directories(config.fallback_root, ec);
    last = write_and_start(config, config.fallback_root, installer_name, bytes);
  }
  // Also reached when the second write failed; the detail goes to stderr and the dialog gets the
  // general message.
  if (!last.started) {
    std::fprintf(stderr, "[update] the installer did not start: %s\n", last.reason.c_str());
    return fail(std::string(kInstallerNotStarted));
  }
  // The status stays InstallStarting in this case, so the dialog shows that until
  // exit_after_install ends the editor.
  if (config.end_after_start)
    update_check::request_exit(slot);
  else
    update_check::set_install_status(slot, update_check::InstallDone{});
}

}  // namespace self_update
