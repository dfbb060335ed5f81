#pragma once
// The picture in the terminal itself. Graphics mode switches to the
// alternate screen, hides the cursor and puts the terminal in raw mode
// without echo (signals stay on, so Ctrl-C still breaks). The first time, the
// terminal is asked which graphics protocol it speaks (CHUNKMOVIE_TERMINAL
// decides instead when set): kitty's or sixel show the screen's own pixels,
// enlarged by whole pixels to 4:3 (sixel no larger than the terminal says it
// draws, or 1000x1000 where it does not say); otherwise text cells show it:
// braille dots, one a pixel, where the terminal has 160x50 cells for them,
// else grey half blocks (and so too where a terminal is too small for the
// pixels). Each picture writes only what changed since the one before. Text
// mode puts back the saved terminal settings and the normal screen.
//
// A program that keeps its own clock has pictures left out while the terminal
// is behind: the writes then never wait (what the terminal has no room for
// waits in a queue of ours, handed over between retraces), and after each
// picture the terminal is asked for its status, whose answer tells how far
// behind it is (see TerminalBacklog), wherever the bytes wait on the way.
// Until it answers, or where it never does, the terminal is behind while our
// queue holds anything or its own holds half a picture.

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated_vga.h"
#include "platform/half_block_painter.h"
#include "platform/terminal_answers.h"
#include "platform/terminal_backlog.h"
#include "platform/terminal_mode.h"
#include "platform/terminal_output.h"
#include "platform/terminal_painter.h"

class TerminalBackend final : public ScreenBackend {
 public:
  // `mode`, when given, is used without asking the terminal which protocol it speaks.
  TerminalBackend(int inputFd, int outputFd, std::optional<TerminalMode> mode);
  ~TerminalBackend() override { LeaveGraphics(); }  // never leaves the terminal raw
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void EnterGraphics() override;
  void LeaveGraphics() override;
  void Present(const std::uint8_t* videoMemory, const Dac& dac) override;
  bool ShowsPicture() const override { return inGraphics_; }
  bool NeedsRedraw() override;
  bool KeyAvailable() override;
  void FlushKeyboard() override;
  KeyPress ReadKey() override;
  void LeavePicturesOutWhenBehind(std::uint64_t mostBytesPerSecond) override;
  std::uint64_t PicturesLeftOut() const override { return leftOut_; }
  void SleepUntil(Clock& clock, std::int64_t nanoseconds) override;

  // What the terminal took so far.
  std::uint64_t BytesWritten() const { return bytesWritten_ + queue_.Handed(); }
  // The mode in use once graphics mode was entered.
  TerminalMode Mode() const { return mode_; }

 private:
  void ChooseMode();
  TerminalMode TextModeFor(const TerminalSize& size) const;
  TerminalPainter& PainterFor(const TerminalSize& size);
  TerminalSize CurrentSize() const;
  enum class Breaks { Wait, CutShort };
  void Write(std::string_view bytes, Breaks breaks = Breaks::Wait);
  // One try, for what ends an unfinished picture after a break.
  void WriteUnfinished(std::string_view bytes);
  // A picture, and the questions that measure how far behind the terminal is.
  void Send(std::string_view picture);
  void Ask(bool measuresRoundTrip);
  // What of the queue the terminal's answers allow to be handed over now.
  std::size_t MayHand() const;
  void ReadAnswers();

  int input_, output_;
  std::optional<TerminalMode> askedMode_;
  bool chosen_ = false;
  TerminalMode mode_ = TerminalMode::Blocks;
  bool inGraphics_ = false;
  bool inputIsTerminal_ = false;
  termios saved_{};
  AnswerReader answers_;
  bool answersAwaited_ = false;
  bool inputEnded_ = false;  // the terminal hung up: an end key for a program that reads keys
  std::chrono::steady_clock::time_point partAnswerSince_{};
  TerminalSize size_;
  bool sized_ = false;
  std::unique_ptr<TerminalPainter> pixels_, braille_, blocks_;
  TerminalPainter* painter_ = nullptr;
  std::string out_;
  std::uint64_t bytesWritten_ = 0;
  // Leaving pictures out: whether to, the cap, the bytes the cap still allows
  // (below 0 after a large picture), the last picture's size and what was left out.
  bool Behind();
  bool leaveOut_ = false;
  std::uint64_t mostRate_ = 0;
  double allowance_ = 0;
  std::chrono::steady_clock::time_point allowedAt_{};
  std::size_t lastPicture_ = 0;
  bool pictureLeftOut_ = false;
  std::uint64_t leftOut_ = 0;
  std::vector<std::uint8_t> leftOutPicture_;
  Dac leftOutDac_{};
  // While pictures are left out: the writes that never wait, how far behind
  // the terminal is and what was sent since graphics mode was entered,
  // questions included. The answers come where its input is read.
  bool Asks() const { return leaveOut_ && inputIsTerminal_; }
  TerminalOutput queue_;
  TerminalBacklog backlog_;
  std::uint64_t sent_ = 0;
};
