/*
 * Gives a command a temporary file beside its final one and renames it into place on Commit, so
 * the final name never shows a half-written file. Until then the temporary name stands in a slot
 * of a fixed table, where the signal handler finds it; without a Commit the destructor removes the
 * file. The slots are shared by all PendingOutput objects of the process: slotLock guards the
 * taking of one, and the atomic flags tell the handler which names to remove.
 */
#include "chunkmovie/pending_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "chunkmovie/command_failure.h"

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
  // With the default action back, the raised signal ends the process as that signal would have, so
  // its parent sees the true cause of death.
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
  // The name must fit with its closing zero. A result of -1 means no slot, which ReleaseSlot
  // ignores.
  if (name.size() >= MaxNameBytes) return -1;
  const std::lock_guard lock(slotLock);
  for (std::size_t slot = 0; slot < MaxPending; ++slot) {
    if (pendingUsed[slot].load()) continue;
    // The name is copied whole before the flag is set, since a signal may come between the two and
    // the handler reads each name whose flag is set.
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

// The permissions a newly created file would get (mkstemp gives 0600).
mode_t NewFileMode() {
  // The mask can only be read by setting another, so it is put back at once. A mask of 022 gives
  // 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

PendingOutput::PendingOutput(std::string finalName) : finalName_(std::move(finalName)) {
  if (finalName_.empty() || finalName_.back() == '/') throw CommandFailure(finalName_, "not a file name");
  // Found now rather than at the rename, after all the work.
  std::error_code error;
  if (std::filesystem::is_directory(finalName_, error)) throw CommandFailure(finalName_, "is a folder, not a file");
  InstallSignalCleanup();
  // "out/a.cmv" becomes "out/.a.cmv.part-XXXXXX", and mkstemp writes the real letters over the X's
  // in place. The same folder means the same file system, which rename needs.
  std::string pattern = FolderOf(finalName_) + "." + BaseOf(finalName_) + ".part-XXXXXX";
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
  // The file is removed before its slot is released, so a signal between the two still finds the
  // name.
  if (!committed_) ::unlink(temporaryName_.c_str());
  ReleaseSlot(slot_);
}

void PendingOutput::Commit() {
  // An existing file of the final name is replaced in one step. On failure committed_ stays false
  // and the destructor removes the temporary file.
  if (::rename(temporaryName_.c_str(), finalName_.c_str()) != 0) {
    throw CommandFailure(finalName_, std::string("cannot put the finished file in place: ") + std::strerror(errno));
  }
  committed_ = true;
  ReleaseSlot(slot_);
  slot_ = -1;
}
