#include "chunkmovie/play/player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "chunkmovie/command_line/command_failure.h"
#include "lib/bitmap_text.h"
#include "lib/display.h"
#include "lib/look/played_frame.h"
#include "platform/emulated_vga.h"

namespace {

constexpr std::int64_t StatusRetraces = 140;  // two seconds
constexpr double SeekSeconds = 5;
constexpr double GammaStep = 0.1, LowestGamma = 0.1, HighestGamma = 5;
constexpr int StatusLineHeight = 8;  // the 4x8 font: 80 characters a line

constexpr std::string_view HelpText =
    "space pause  <- -> 5 s  , . a frame  g G gamma  l look and levels  d dither\n"
    "i invert  "
    "t type  f fit  h this help  q end";
constexpr std::string_view OnlyPictures = "only pictures and videos have a look to change";

std::string GammaText(double gamma) {
  char text[32];
  std::snprintf(text, sizeof text, "gamma %g", gamma);
  return text;
}

template <typename Mode, std::size_t N>
Mode NextOf(Mode mode, const std::string_view (&)[N]) {
  return static_cast<Mode>((static_cast<std::size_t>(mode) + 1) % N);
}

}  // namespace

Player::Player(Platform& platform, int columns, int rows, PlayLook& look, std::function<void(LevelCurve&)> findRange)
    : platform_(platform), columns_(columns), rows_(rows), look_(look), findRange_(std::move(findRange)),
      screen_(AllocateScreenBuffer()), levels_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {
  DisplayModule().TargetBuffer = screen_->data();
  ClearTarget();
  SetVideoMode(GraphicsMode);
  SetPaletteEntry(PatternWhite, BrightestComponent, BrightestComponent, BrightestComponent);
}

Player::~Player() {
  SetVideoMode(TextMode);
  platform_.FlushKeyboard();  // no key of the play reaches the shell
  DisplayModule().TargetBuffer = nullptr;
}

std::int64_t Player::Now() { return platform_.NowNanoseconds() / RetracePeriodNs; }

PlayRequest Player::ShowLevels(const std::uint8_t* levels, std::uint32_t retraces) {
  std::memcpy(levels_.data(), levels, levels_.size());
  content_ = Content::Levels;
  return Present(retraces, false);
}

PlayRequest Player::ShowLight(const float* means, const Placement& place, std::uint32_t retraces, bool freshStart,
                              bool pictureOfLevels) {
  means_.assign(means, means + static_cast<std::size_t>(place.Columns) * static_cast<std::size_t>(place.Rows));
  place_ = place;
  freshStart_ = freshStart;
  pictureOfLevels_ = pictureOfLevels;
  sceneBefore_ = scene_;
  content_ = Content::Light;
  return Present(retraces, true);
}

// The frame on show into levels, by the look chosen; the scene look from its state before this frame.
void Player::MapLight() {
  if (pictureOfLevels_) {
    MapLevels(means_.data(), place_, columns_, rows_, LevelCurve{}, DitherMode::None, levels_.data());
    return;
  }
  if (look_.Chosen == Look::Linear) {
    MapLevels(means_.data(), place_, columns_, rows_, look_.Curve, look_.Dither, levels_.data());
    return;
  }
  scene_ = sceneBefore_;
  scene_.Map(means_.data(), place_, columns_, rows_, freshStart_, look_.Dither, look_.Curve.Invert, levels_.data());
}

void Player::ClearScreen() { ClearTarget(); }

void Player::Resize(int columns, int rows) {
  if (columns == columns_ && rows == rows_) return;
  columns_ = columns;
  rows_ = rows;
  levels_.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
  content_ = Content::None;
  ClearTarget();
}

// A frame is copied onto the screen at the retrace after the one Now counts,
// and it is due at the retrace due_ says.
PlayRequest Player::Present(std::uint32_t retraces, bool droppable) {
  const bool starting = resync_;
  if (resync_) {
    due_ = Now() + 1;
    resync_ = false;
  }
  const std::int64_t due = due_;
  due_ += retraces;
  if (droppable && !paused_ && Now() + 1 >= due_) {
    ++dropped_;
    if (content_ == Content::Light && look_.Chosen == Look::Scene) MapLight();  // the scene look follows every frame
    return TakeKeys();
  }
  while (Now() + 1 < due && !paused_) {
    platform_.WaitRetrace();
    const PlayRequest request = TakeKeys();
    if (request.What != PlayRequest::Next) return request;
  }
  Draw(false);
  ShowScreen();
  ++shown_;
  if (starting && companion_ != nullptr) companion_->Started();
  return paused_ ? Wait(false) : PlayRequest{};
}

PlayRequest Player::Hold() { return Wait(true); }

void Player::LetLastFrameLast() {
  while (!resync_ && !paused_ && Now() < due_) {
    platform_.WaitRetrace();
    if (TakeKeys().What != PlayRequest::Next) return;
  }
}

// Paused, or holding a still: until a key moves on.
PlayRequest Player::Wait(bool holding) {
  holding_ = holding;
  moveOn_ = false;
  if (companion_ != nullptr) companion_->Paused();
  for (;;) {
    platform_.WaitRetrace();
    const PlayRequest request = TakeKeys();
    if (request.What != PlayRequest::Next || moveOn_ || (!holding_ && !paused_)) {
      holding_ = false;
      resync_ = true;
      return request;
    }
  }
}

PlayRequest Player::TakeKeys() {
  if (companion_ != nullptr) due_ -= companion_->Retrace();
  if (platform_.BreakPending()) {
    platform_.ClearBreak();
    throw CommandFailure("", "stopped by a break");
  }
  bool changed = false;
  if (!status_.empty() && Now() >= statusUntil_) {
    status_.clear();
    changed = true;
  }
  PlayRequest request;
  // A few keys a retrace: input that never runs dry (a stream of bytes) must not stop the play.
  constexpr int MostKeys = 8;
  int taken = 0;
  for (KeyPress key = platform_.ReadKey(); key.Name != Key::None;
       key = ++taken < MostKeys ? platform_.ReadKey() : KeyPress{}) {
    request = Answer(key, changed);
    if (request.What != PlayRequest::Next || moveOn_) break;
  }
  // Paused, the change is drawn now; playing, with the next frame.
  if (changed && (paused_ || holding_) && request.What == PlayRequest::Next) Redraw();
  return request;
}

// What a key does; changed is set when the picture on show is to be drawn again.
PlayRequest Player::Answer(KeyPress key, bool& changed) {
  const bool light = content_ == Content::Light;
  auto say = [&](std::string text) {
    status_ = std::move(text);
    statusUntil_ = Now() + StatusRetraces;
    changed = true;
  };
  if (key.Name == Key::Escape || key.Name == Key::End ||
      (key.Name == Key::Text && (key.Text == 'q' || key.Text == 'Q'))) {
    return {PlayRequest::Quit};
  }
  if (key.Name == Key::Left || key.Name == Key::Right) {
    if (holding_) {
      moveOn_ = true;
      return {};
    }
    const auto frames = static_cast<std::int64_t>(std::lround(SeekSeconds * RetraceHz / retracesPerFrame_));
    say(key.Name == Key::Left ? "back 5 s" : "on 5 s");
    return {PlayRequest::Seek, key.Name == Key::Left ? -frames : frames};
  }
  if (key.Name != Key::Text) {
    if (holding_) moveOn_ = true;
    return {};
  }
  switch (key.Text) {
    case ' ':
      if (holding_) {
        moveOn_ = true;
      } else {
        paused_ = !paused_;
        say(paused_ ? "paused" : "playing");
      }
      return {};
    case '.':
      if (paused_) moveOn_ = true;
      return {};
    case ',':
      if (paused_) return {PlayRequest::Seek, -1};
      return {};
    case 'g':
    case 'G':
      if (!light) {
        say(std::string(OnlyPictures));
        return {};
      }
      look_.Chosen = Look::Linear;  // the gamma is the linear look's
      look_.Curve.Gamma =
          std::clamp(std::round((look_.Curve.Gamma + (key.Text == 'G' ? GammaStep : -GammaStep)) * 100) / 100,
                     LowestGamma, HighestGamma);
      say(GammaText(look_.Curve.Gamma));
      return {};
    case 'l':
      if (!light) {
        say(std::string(OnlyPictures));
        return {};
      }
      // The scene look, then the linear one with full levels, then with the inputs' own.
      if (look_.Chosen == Look::Scene) {
        look_.Chosen = Look::Linear;
        look_.AutoLevels = false;
      } else if (!look_.AutoLevels) {
        look_.AutoLevels = true;
      } else {
        look_.Chosen = Look::Scene;
        look_.AutoLevels = false;
      }
      if (look_.AutoLevels) {
        findRange_(look_.Curve);
      } else {
        look_.Curve.Black = 0;
        look_.Curve.White = 1;
      }
      say(look_.Chosen == Look::Scene ? "look scene"
          : look_.AutoLevels          ? "look linear, levels auto"
                                      : "look linear, levels full");
      return {};
    case 'd':
      if (!light) {
        say(std::string(OnlyPictures));
        return {};
      }
      look_.Dither = NextOf(look_.Dither, DitherModeNames);
      say("dither " + std::string(DitherModeNames[static_cast<std::size_t>(look_.Dither)]));
      return {};
    case 'i':
      if (!light) {
        say(std::string(OnlyPictures));
        return {};
      }
      look_.Curve.Invert = !look_.Curve.Invert;
      say(look_.Curve.Invert ? "invert on" : "invert off");
      return {};
    case 't':
      look_.ChunkTable = look_.ChunkTable == &DitherChunks ? &PixelChunks : &DitherChunks;
      say(look_.ChunkTable == &DitherChunks ? "type dither" : "type pixel");
      return {};
    case 'f':
      if (!light) {
        say(std::string(OnlyPictures));
        return {};
      }
      look_.Fit = NextOf(look_.Fit, FitModeNames);
      if (look_.AutoLevels) findRange_(look_.Curve);
      say("fit " + std::string(FitModeNames[static_cast<std::size_t>(look_.Fit)]));
      return {PlayRequest::Resample};
    case 'h':
      say(std::string(HelpText));
      return {};
    default:
      if (holding_) moveOn_ = true;
      return {};
  }
}

// The frame into the buffer: with fast output one pattern row as the viewer
// draws it, or whole when it is drawn again; the status over its foot.
void Player::Draw(bool whole) {
  if (content_ == Content::Light) MapLight();
  const ChunkCanvas canvas{static_cast<std::uint8_t>(columns_), static_cast<std::uint8_t>(rows_), look_.ChunkTable,
                           screen_->data()};
  if (content_ != Content::None) {
    if (whole || !look_.FastOutput) {
      DrawFrame(canvas, levels_.data());
    } else {
      DrawPlayedFrame(canvas, levels_.data(), true, fastRow_);
    }
  }
  if (status_.empty()) return;
  std::vector<std::string_view> lines;
  for (std::string_view rest = status_; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    lines.push_back(rest.substr(0, std::min<std::size_t>(end, ScreenWidth / 4)));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  const int top = ScreenHeight - StatusLineHeight * static_cast<int>(lines.size());
  std::memset(screen_->data() + top * ScreenWidth, PatternBlack,
              static_cast<std::size_t>(ScreenHeight - top) * ScreenWidth);
  DisplayState& display = DisplayModule();
  const std::uint8_t font = std::exchange(display.TextFont, 0);
  for (std::size_t i = 0; i < lines.size(); ++i) DrawText(lines[i], 0, top + StatusLineHeight * static_cast<int>(i));
  display.TextFont = font;
}

// The screen at the next retrace, through the platform's own wait: a break
// is then TakeKeys' to tell in play's words, where the viewer's wait would
// end the program in the viewer's.
void Player::ShowScreen() {
  platform_.WaitRetrace();
  CopyScreen(screen_->data(), VideoMemory());
}

void Player::Redraw() {
  if (content_ == Content::None) return;
  Draw(true);
  ShowScreen();
}
