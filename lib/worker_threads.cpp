#include "lib/worker_threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string TextOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::int64_t> NumberOf(std::string_view text) {
  std::int64_t number = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (failure != std::errc() || end == text.data()) return std::nullopt;
  return number;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Whole processors' worth of a quota of `quota` in every `period`, rounded up.
std::optional<unsigned> ProcessorsOf(std::optional<std::int64_t> quota, std::optional<std::int64_t> period) {
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;  // no quota ("max", -1) or unreadable
  const std::int64_t whole = (*quota + *period - 1) / *period;
  return static_cast<unsigned>(std::min<std::int64_t>(whole, 1 << 20));
}

// cgroup v2: cpu.max holds "QUOTA PERIOD", QUOTA being "max" when there is none.
std::optional<unsigned> VersionTwoLimit(const std::filesystem::path& group) {
  const std::string text = TextOf(group / "cpu.max");
  const std::string_view line = std::string_view(text).substr(0, text.find('\n'));
  const std::vector<std::string_view> fields = Split(line, ' ');
  if (fields.size() != 2) return std::nullopt;
  return ProcessorsOf(NumberOf(fields[0]), NumberOf(fields[1]));
}

// cgroup v1: the quota and the period in microseconds, the quota -1 when there is none.
std::optional<unsigned> VersionOneLimit(const std::filesystem::path& group) {
  return ProcessorsOf(NumberOf(TextOf(group / "cpu.cfs_quota_us")), NumberOf(TextOf(group / "cpu.cfs_period_us")));
}

struct CgroupMount {
  bool VersionTwo = false;
  std::string Root;        // the group the mount shows at its top
  std::string MountPoint;  // where it is mounted
};

// The mounts of cgroup v2 and of v1's cpu controller, from /proc/self/mountinfo:
// "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS... - TYPE SOURCE SUPER-OPTIONS".
std::vector<CgroupMount> CgroupMounts(const std::string& mountInfo) {
  std::vector<CgroupMount> mounts;
  for (std::string_view line : Split(mountInfo, '\n')) {
    const std::size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) continue;
    const std::vector<std::string_view> fields = Split(line.substr(0, dash), ' ');
    const std::vector<std::string_view> after = Split(line.substr(dash + 3), ' ');
    if (fields.size() < 5 || after.size() < 3) continue;
    const std::vector<std::string_view> options = Split(after[2], ',');
    const bool cpu = std::find(options.begin(), options.end(), "cpu") != options.end();
    if (after[0] == "cgroup2" || (after[0] == "cgroup" && cpu)) {
      mounts.push_back({after[0] == "cgroup2", std::string(fields[3]), std::string(fields[4])});
    }
  }
  return mounts;
}

// The group of this process for v2 ("0::PATH") or for v1's cpu controller
// ("ID:cpu,cpuacct:PATH"), from /proc/self/cgroup.
std::optional<std::string> GroupPath(const std::string& groups, bool versionTwo) {
  for (std::string_view line : Split(groups, '\n')) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::vector<std::string_view> controllers = Split(line.substr(first + 1, second - first - 1), ',');
    const bool match = versionTwo ? id == "0" && controllers == std::vector<std::string_view>{""}
                                  : std::find(controllers.begin(), controllers.end(), "cpu") != controllers.end();
    if (match) return std::string(line.substr(second + 1));
  }
  return std::nullopt;
}

// The tightest quota of the process's group and the groups above it, up to the top of the mount.
std::optional<unsigned> MountLimit(const std::filesystem::path& root, const CgroupMount& mount,
                                   const std::string& groupPath) {
  // Inside a container the mount's top may be the process's own group.
  std::string below = groupPath;
  if (mount.Root != "/") below = below.starts_with(mount.Root) ? below.substr(mount.Root.size()) : "";
  const std::filesystem::path top = root / std::filesystem::path(mount.MountPoint).relative_path();
  std::filesystem::path group = std::filesystem::path(below).relative_path().lexically_normal();
  std::optional<unsigned> tightest;
  for (;;) {
    const std::optional<unsigned> limit =
        mount.VersionTwo ? VersionTwoLimit(top / group) : VersionOneLimit(top / group);
    if (limit && (!tightest || *limit < *tightest)) tightest = limit;
    if (group.empty()) return tightest;
    group = group.parent_path();
  }
}

unsigned AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

unsigned UsableProcessorsUnder(const std::filesystem::path& root, unsigned allowed) {
  unsigned usable = std::max(1u, allowed);
  const std::string groups = TextOf(root / "proc/self/cgroup");
  for (const CgroupMount& mount : CgroupMounts(TextOf(root / "proc/self/mountinfo"))) {
    const std::optional<std::string> path = GroupPath(groups, mount.VersionTwo);
    if (!path) continue;
    if (const std::optional<unsigned> limit = MountLimit(root, mount, *path)) usable = std::min(usable, *limit);
  }
  return std::max(1u, usable);
}

unsigned UsableProcessors() { return UsableProcessorsUnder("/", AllowedProcessors()); }

unsigned WorkerCount(unsigned most) { return std::clamp(UsableProcessors(), 1u, std::max(1u, most)); }

WorkerSignalsBlocked::WorkerSignalsBlocked() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved_);
}

WorkerSignalsBlocked::~WorkerSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
