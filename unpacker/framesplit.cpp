#include "unpacker/framesplit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "lib/bitmap_text.h"
#include "lib/console.h"
#include "lib/display.h"
#include "lib/exit_report.h"
#include "lib/formats/chunk_movie.h"
#include "lib/formats/pcx_writer.h"
#include "lib/look/level_palette.h"
#include "unpacker/picture_names.h"

namespace {

// Frame sizes the screen holds, and frame counts the four-digit numbering
// keeps apart (a larger movie would overwrite its own pictures).
constexpr unsigned MaxFrameHeight = ScreenHeight;
constexpr unsigned MaxFrameCount = 10000;
constexpr int CaptionLine = 190;

// Room for the largest frame: 255 chunks wide (the header's one byte) and as high as the screen.
constexpr std::size_t MaxFrameBytes = 255 * MaxFrameHeight;
using FrameBuffer = std::array<std::uint8_t, MaxFrameBytes>;

// The tool's buffers, freed by UnpackerCleanup on every end. One per program:
// the cleanup hook takes no arguments, so it finds them here.
std::unique_ptr<ScreenBuffer> screenBuffer;
std::unique_ptr<FrameBuffer> frameBuffer;

void UnpackerCleanup() {
  DisplayModule().TargetBuffer = nullptr;  // nothing draws after the cleanup
  screenBuffer.reset();
  frameBuffer.reset();
}

void StartUp() {
  InitDisplay();
  screenBuffer = AllocateScreenBuffer();
  DisplayModule().TargetBuffer = screenBuffer->data();
  frameBuffer = std::make_unique<FrameBuffer>();
  ClearTarget();
  FillLevelPalette(DisplayModule().DisplayPalette);  // its entry 255, the ink of the captions, is white
  SetCleanupHook(UnpackerCleanup);
}

[[noreturn]] void ShowUsage() {
  HaltWithUsage("Chunk movies unpacker v1.0", {"Save each frame from chunk movie into PCX files.",
                                               "Usage: FRAMESPLIT <Movie_name.CMV> [<Output_name.PCX>]"});
}

void RefuseUnfitMovie(const MovieHeader& header) {
  if (header.YSize == 0 || header.YSize > MaxFrameHeight) {
    HaltWithDetail(OwnMessage, "Frame height out of range: Y size " + std::to_string(header.YSize) + " (1 to " +
                                   std::to_string(MaxFrameHeight) + " fit the screen)");
  }
  if (header.FrameCount > MaxFrameCount) {
    HaltWithDetail(OwnMessage, "Too many frames: " + std::to_string(header.FrameCount) + " (at most " +
                                   std::to_string(MaxFrameCount) + " get distinct picture names)");
  }
}

// Row r of the frame goes to line r, columns 0 to XSize - 1, of the screen buffer.
void PlaceFrame(const MovieHeader& header) {
  for (unsigned row = 0; row < header.YSize; ++row) {
    std::memcpy(screenBuffer->data() + row * ScreenWidth, frameBuffer->data() + row * header.XSize, header.XSize);
  }
}

void Unpack(const std::string& movieName, const std::string& outputBase) {
  MovieHeader header;
  BinaryFile movie = OpenChunkMovie(movieName, header);
  RefuseUnfitMovie(header);
  const PictureNames names(outputBase, header.FrameCount);

  SetVideoMode(GraphicsMode);
  LoadPalette(DisplayModule().DisplayPalette);
  const std::string captionEnd = " of " + std::to_string(header.FrameCount);
  for (unsigned frameNumber = 0; frameNumber < header.FrameCount; ++frameNumber) {
    ReadChunkFrame(movie, header, frameBuffer->data());
    PlaceFrame(header);
    DrawText("Frame " + std::to_string(frameNumber) + captionEnd, 0, CaptionLine);
    CopyScreen(screenBuffer->data(), VideoMemory());
    WaitRetrace();

    const std::string pictureName = names.NameOf(frameNumber);
    const std::uint8_t result = SavePcx(pictureName, 0, 0, header.XSize, header.YSize);
    if (result != 0) HaltWithDetail(result, pictureName);
  }
  SetVideoMode(TextMode);
  PrintMovieHeader(header.FrameCount, header.XSize, header.YSize);
  ConsoleWrite("Movie succesfully unpacked...");
}

}  // namespace

int RunFrameSplit(const Arguments& arguments, Platform& platform) {
  return RunProgram(platform, [&] {
    StartUp();
    AnswerUsageRequests(arguments, "framesplit", ShowUsage);
    if (arguments.size() > 2) HaltWithDetail(OwnMessage, "Too many parameters!");
    Unpack(arguments[0], arguments.size() == 2 ? arguments[1] : arguments[0]);
    HaltProgram(ExitOk);
  });
}
