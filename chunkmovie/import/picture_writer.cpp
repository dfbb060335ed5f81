/*
 * Stores each frame as a numbered PCX file and at the end writes the list that names them. The
 * constructor settles size, name length and folder before a picture is written. Write numbers the
 * files through written_, and Finish rebuilds the same names from that count, so it belongs after
 * the last Write.
 */
#include "chunkmovie/import/picture_writer.h"

#include <cstdio>
#include <filesystem>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/file_access.h"
#include "chunkmovie/command_line/pending_output.h"
#include "lib/formats/pcx_encoder.h"
#include "lib/look/level_palette.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t MaxDataLine = 255;  // frameforge reads that much of a line
constexpr char LineEnd[] = "\r\n";

// An empty folder gives the bare name, and a slash is added only where the folder lacks one: "out"
// and "out/" both give "out/frames.txt".
std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

void WriteWhole(const std::string& name, const void* bytes, std::size_t count) {
  std::optional<BinaryFile> file = BinaryFile::Create(name);
  if (!file) throw CommandFailure(name, "cannot be created");
  WithFileLayer(name, [&] {
    file->Write(bytes, count);
    file->Close();
  });
}

}  // namespace

std::string PictureWriter::DataFileName(const std::string& folder) { return Joined(folder, "frames.txt"); }

PictureWriter::PictureWriter(std::string folder, FrameSize size)
    : folder_(std::move(folder)), size_(size), palette_(LevelPcxPalette()) {
  // frameforge cuts frames out of a 320x200 screen.
  if (size.Rows > ScreenHeight) {
    throw UsageFailure("--pictures: frameforge takes pictures of at most 200 lines; use a --size of at most 255x200");
  }
  // The first name stands for the others, as padding to five digits makes the names up to
  // 99999.pcx equally long.
  if (PictureName(1).size() > MaxDataLine) {
    throw CommandFailure(folder_, "folder name too long for frameforge's data file (255 characters a line)");
  }
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  // What counts is whether the folder is there afterwards, so one that already exists will do; the
  // error code only adds detail to the message.
  if (!std::filesystem::is_directory(folder_)) {
    throw CommandFailure(folder_, "cannot make the folder for the pictures" + (error ? ": " + error.message() : ""));
  }
}

std::string PictureWriter::PictureName(std::uint64_t number) const {
  // Sixteen bytes hold eleven digits, ".pcx" and the closing null.
  char name[16];
  std::snprintf(name, sizeof name, "%05llu.pcx", static_cast<unsigned long long>(number));
  return Joined(folder_, name);
}

void PictureWriter::Write(const std::uint8_t* levels) {
  const std::vector<std::uint8_t> file =
      EncodePcx(levels, static_cast<std::size_t>(size_.Columns), size_.Columns, size_.Rows, palette_);
  // Counting up before naming makes the first picture 00001.pcx, where Finish starts its list.
  WriteWhole(PictureName(++written_), file.data(), file.size());
}

void PictureWriter::Finish() {
  std::string list;
  for (std::uint64_t number = 1; number <= written_; ++number) list += PictureName(number) + LineEnd;
  PendingOutput output(DataFileName(folder_));
  WriteWhole(output.TemporaryName(), list.data(), list.size());
  output.Commit();
}
