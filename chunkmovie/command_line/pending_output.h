#pragma once
// An output file that appears under its final name only when complete: it is
// written under a temporary name in the same folder (so the last step is a
// rename on one file system) and renamed by Commit. Dropped without Commit,
// or when the run is interrupted by a signal, the temporary file is removed,
// so no half file is ever left looking whole. A name that is a link stands
// for the file it leads to; one that is a folder, a device or a pipe is
// refused.

#include <string>

class PendingOutput {
 public:
  // Creates the temporary file; throws CommandFailure naming finalName when the folder refuses.
  explicit PendingOutput(std::string finalName);
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  const std::string& TemporaryName() const { return temporaryName_; }
  const std::string& FinalName() const { return finalName_; }
  // Moves the finished file to its final name, replacing a file of that name.
  void Commit();

 private:
  std::string finalName_;
  std::string placeName_;  // the file the rename replaces: finalName_, or the file its link leads to
  std::string temporaryName_;
  int slot_ = -1;  // its place in the list of names a signal removes
  bool committed_ = false;
};
