#include "chunkmovie/command_line/pending_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "chunkmovie/command_line/command_failure.h"

namespace {

// Names a signal handler removes: fixed buffers, since a handler may call
// only what is safe in a signal (unlink, raise), and allocates nothing.
constexpr std::size_t MaxPending = 8;
constexpr std::size_t MaxNameBytes = 4096;
std::array<std::array<char, MaxNameBytes>, MaxPending> pendingNames{};
std::array<std::atomic<bool>, MaxPending> pendingUsed{};
std::mutex slotLock;

extern "C" void RemovePendingAndDie(int signal) {
  for (std::size_t slot = 0; slot < MaxPending; ++slot) {
    if (pendingUsed[slot].load()) ::unlink(pendingNames[slot].data());
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallSignalCleanup() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction action {};
      action.sa_handler = RemovePendingAndDie;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND;
      ::sigaction(signal, &action, nullptr);
    }
  });
}

int TakeSlot(const std::string& name) {
  if (name.size() >= MaxNameBytes) return -1;
  const std::lock_guard lock(slotLock);
  for (std::size_t slot = 0; slot < MaxPending; ++slot) {
    if (pendingUsed[slot].load()) continue;
    std::memcpy(pendingNames[slot].data(), name.c_str(), name.size() + 1);
    pendingUsed[slot].store(true);
    return static_cast<int>(slot);
  }
  return -1;
}

void ReleaseSlot(int slot) {
  if (slot >= 0) pendingUsed[static_cast<std::size_t>(slot)].store(false);
}

// The folder part of a name, with its final slash ("" for a name in the current folder).
std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string BaseOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Whether name, or a link on the way from it to a file, lies in /proc: one
// of a program's open files, as /dev/stdout leads to. Replacing the file
// behind it would lose what the program wrote there before and after.
bool IsAnOpenFile(const std::string& name) {
  std::error_code error;
  std::filesystem::path at = std::filesystem::absolute(name, error);
  for (int hop = 0; hop < 40 && !error; ++hop) {
    if (at.lexically_normal().string().starts_with("/proc/")) return true;
    if (!std::filesystem::is_symlink(at, error)) return false;
    const std::filesystem::path next = std::filesystem::read_symlink(at, error);
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return false;
}

// Whether the kernel would refuse to follow this link when it protects links
// (fs.protected_symlinks): one in a sticky folder that anyone may write in,
// such as /tmp, is followed only by its owner or when it belongs to the
// folder's owner, since anyone could have put it there, leading to one of the
// follower's own files. The rule holds here whether the kernel's is on or not.
bool ProtectedLink(const struct stat& link, const std::filesystem::path& folder) {
  struct stat holder {};
  if (::stat(folder.c_str(), &holder) != 0) return false;
  const bool sticky = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
  return sticky && link.st_uid != ::geteuid() && link.st_uid != holder.st_uid;
}

// The file the name's links lead to, one link at a time, as an open would
// follow them; the name itself when it is no link.
std::string PlaceOf(const std::string& name) {
  std::filesystem::path at = name;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat link {};
    if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return at.string();
    const std::filesystem::path folder = at.has_parent_path() ? at.parent_path() : ".";
    if (ProtectedLink(link, folder)) {
      throw CommandFailure(name,
                           "is a link in a shared sticky folder, made by someone else: not followed (remove it, or "
                           "give another name)");
    }
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(at, error);
    if (error) return at.string();
    at = next.is_absolute() ? next : folder / next;
  }
  throw CommandFailure(name, "leads through too many links");
}

// The permissions a newly created file would get (mkstemp gives 0600).
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

PendingOutput::PendingOutput(std::string finalName) : finalName_(std::move(finalName)) {
  if (finalName_.empty() || finalName_.back() == '/') throw CommandFailure(finalName_, "not a file name");
  // Found now rather than at the rename, after all the work.
  std::error_code error;
  // The rename would put a plain file in the place of a device (/dev/stdout)
  // or of a pipe someone reads, so a name that leads to one is refused too.
  switch (std::filesystem::status(finalName_, error).type()) {
    case std::filesystem::file_type::directory:
      throw CommandFailure(finalName_, "is a folder, not a file");
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      throw CommandFailure(finalName_, "is a device, not a file");
    case std::filesystem::file_type::fifo:
      throw CommandFailure(finalName_, "is a pipe, not a file");
    case std::filesystem::file_type::socket:
      throw CommandFailure(finalName_, "is a socket, not a file");
    default:
      break;
  }
  if (IsAnOpenFile(finalName_))
    throw CommandFailure(finalName_, "is a program's open file (a descriptor such as standard output), not a file");
  // A link is followed to the file it leads to, which the rename replaces,
  // so the link stays; a link that leads nowhere yet too.
  placeName_ = PlaceOf(finalName_);
  InstallSignalCleanup();
  std::string pattern = FolderOf(placeName_) + "." + BaseOf(placeName_) + ".part-XXXXXX";
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0) {
    throw CommandFailure(finalName_, std::string("cannot create a file in its folder: ") + std::strerror(errno));
  }
  ::fchmod(descriptor, NewFileMode());
  ::close(descriptor);
  temporaryName_ = pattern;
  slot_ = TakeSlot(temporaryName_);
}

PendingOutput::~PendingOutput() {
  if (!committed_) ::unlink(temporaryName_.c_str());
  ReleaseSlot(slot_);
}

void PendingOutput::Commit() {
  if (::rename(temporaryName_.c_str(), placeName_.c_str()) != 0) {
    throw CommandFailure(finalName_, std::string("cannot put the finished file in place: ") + std::strerror(errno));
  }
  committed_ = true;
  ReleaseSlot(slot_);
  slot_ = -1;
}
