#pragma once
// The screen of chunkmovie play: frames drawn by the viewer's renderer at the
// viewer's retraces, the keys read between them, and a one-line status
// under the picture. Graphics mode is set while a Player lives and text
// mode comes back when it goes, however the play ends (a key, the end of the
// inputs, an error or a break carried up as an exception).
//
// A frame is due a number of retraces after the one before it. A frame that
// may be dropped (a video's) and comes when the next one is already due is
// not shown, so a video keeps its own clock on a slow machine. A video frame
// comes as its chunks' light and is mapped to levels here, so a change of the
// look (gamma, levels, dither, invert) is shown at once, paused too.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chunkmovie/import/fit_geometry.h"
#include "chunkmovie/import/import_settings.h"
#include "chunkmovie/import/level_mapping.h"
#include "chunkmovie/import/scene_look.h"
#include "lib/display.h"
#include "lib/look/chunk_renderer.h"
#include "platform/platform.h"

// What a frame is seen with; play's keys change it.
struct PlayLook {
  Look Chosen = Look::Scene;
  LevelCurve Curve;  // the linear look's
  bool AutoLevels = false;
  DitherMode Dither = DitherMode::None;
  FitMode Fit = FitMode::Fit;
  const ChunkPatterns* ChunkTable = &DitherChunks;
  bool FastOutput = false;
};

// What the source of the frames is to do after a frame was shown.
struct PlayRequest {
  enum Kind {
    Next,      // the next frame
    Quit,      // end the play
    Seek,      // Frames on (or back, below 0) from the frame shown
    Resample,  // the same frame again from its picture: the fit changed
  };
  Kind What = Next;
  std::int64_t Frames = 0;
};

// What goes along with the pictures (a video's sound), told where the
// pictures start, stop and wait.
class PlayCompanion {
 public:
  virtual ~PlayCompanion() = default;
  // The first frame after a start, a seek or a pause was put on the screen;
  // it is seen from the next retrace on.
  virtual void Started() = 0;
  virtual void Paused() = 0;
  // At every retrace play waits for: how many retraces the pictures are
  // behind (above 0) or ahead of it, which the pictures' times then make up.
  virtual int Retrace() = 0;
};

class Player {
 public:
  // Frames of columns x rows chunks. findRange, called when the levels turn
  // auto, puts the inputs' darkest and brightest light into the curve.
  Player(Platform& platform, int columns, int rows, PlayLook& look, std::function<void(LevelCurve&)> findRange);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // A frame of levels (a movie's), shown `retraces` retraces; never dropped.
  PlayRequest ShowLevels(const std::uint8_t* levels, std::uint32_t retraces);
  // A frame of light (a picture's), shown `retraces` retraces, dropped when
  // late. The scene look starts anew at a fresh start (an input's first frame).
  // The light of a picture of levels (framesplit's) is its levels' shares of
  // white: it shows as those levels, whatever the look.
  PlayRequest ShowLight(const float* means, const Placement& place, std::uint32_t retraces, bool freshStart,
                        bool pictureOfLevels = false);
  // Frames of light come framesPerSecond a second, for the scene look; it starts anew.
  void SetLightRate(double framesPerSecond) { scene_ = sceneBefore_ = SceneLook(framesPerSecond); }
  // Keeps the frame shown until a key that is no look key (a still picture).
  PlayRequest Hold();
  // The last frame shown stays its time, as every frame before it did; keys still end it.
  void LetLastFrameLast();
  // Frames of another size from now on; the screen is cleared.
  void Resize(int columns, int rows);
  // A new pass of a movie: the screen is cleared, as the viewer does.
  void ClearScreen();
  // The frame after a seek is due at once.
  void Resynchronise() { resync_ = true; }
  // Frames seek keys move: 5 seconds of frames shown `retraces` retraces each.
  void SetFramePace(double retracesPerFrame) { retracesPerFrame_ = retracesPerFrame; }

  void SetCompanion(PlayCompanion* companion) { companion_ = companion; }

  std::uint64_t Shown() const { return shown_; }
  std::uint64_t Dropped() const { return dropped_; }

 private:
  enum class Content { None, Levels, Light };
  PlayRequest Present(std::uint32_t retraces, bool droppable);
  PlayRequest Wait(bool holding);
  PlayRequest TakeKeys();
  PlayRequest Answer(KeyPress key, bool& changed);
  void Draw(bool whole);
  void ShowScreen();
  void MapLight();
  void Redraw();
  std::int64_t Now();

  Platform& platform_;
  int columns_, rows_;
  PlayLook& look_;
  std::function<void(LevelCurve&)> findRange_;
  std::unique_ptr<ScreenBuffer> screen_;
  std::vector<std::uint8_t> levels_;
  std::vector<float> means_;
  Placement place_;
  bool freshStart_ = false;
  bool pictureOfLevels_ = false;
  // The scene look follows the frames: its state before the frame on show, so that the frame can be mapped again.
  SceneLook scene_{1}, sceneBefore_{1};
  Content content_ = Content::None;
  std::uint8_t fastRow_ = 0;
  bool paused_ = false;
  bool holding_ = false;  // a still stays until a key that is no look key
  bool moveOn_ = false;   // such a key came, or a step on while paused
  bool resync_ = true;
  std::int64_t due_ = 0;  // the retrace the next frame is due at
  double retracesPerFrame_ = 2;
  std::string status_;
  std::int64_t statusUntil_ = 0;
  std::uint64_t shown_ = 0, dropped_ = 0;
  PlayCompanion* companion_ = nullptr;
};
