#include "platform/terminal_backend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/braille_painter.h"
#include "platform/break_flag.h"
#include "platform/kitty_painter.h"
#include "platform/pixel_fit.h"
#include "platform/sequence_breaks.h"
#include "platform/sixel_painter.h"
#include "platform/terminal_guard.h"
#include "platform/terminal_sequences.h"

namespace {

// A begun escape sequence that is not completed within this is the Escape key.
constexpr std::chrono::milliseconds EscapeKeyWait{100};

// What one write hands the terminal at most: a terminal that reads a megabyte
// a second takes it in 16 ms.
constexpr std::size_t WritePiece = 16 * 1024;

// A cell size to assume for a protocol that was asked for by name, when the
// terminal tells none.
constexpr int AssumedCellWidth = 8, AssumedCellHeight = 16;

// The largest sixel image to assume when the terminal tells none, xterm's
// default: a larger image is not drawn at all.
constexpr int AssumedSixelWidth = 1000, AssumedSixelHeight = 1000;

bool IsPixelMode(TerminalMode mode) { return mode == TerminalMode::Kitty || mode == TerminalMode::Sixel; }

std::unique_ptr<TerminalPainter> MakePainter(TerminalMode mode) {
  switch (mode) {
    case TerminalMode::Kitty:
      return std::make_unique<KittyPainter>();
    case TerminalMode::Sixel:
      return std::make_unique<SixelPainter>();
    case TerminalMode::Braille:
      return std::make_unique<BraillePainter>();
    case TerminalMode::Blocks:
      break;
  }
  return std::make_unique<HalfBlockPainter>();
}

}  // namespace

TerminalBackend::TerminalBackend(int inputFd, int outputFd, std::optional<TerminalMode> mode)
    : input_(inputFd), output_(outputFd), askedMode_(mode) {}

void TerminalBackend::LeavePicturesOutWhenBehind(std::uint64_t mostBytesPerSecond) {
  leaveOut_ = true;
  mostRate_ = mostBytesPerSecond;
  if (!queue_.IsOpen()) queue_.Open(output_);
}

// Asks the terminal unless a text mode was named; a named protocol is then
// used even if the terminal does not say it speaks it.
void TerminalBackend::ChooseMode() {
  chosen_ = true;
  const bool needAnswers = !askedMode_ || IsPixelMode(*askedMode_);
  if (needAnswers && inputIsTerminal_) {
    AskTerminal(input_, output_, answers_);
    answersAwaited_ = !answers_.Answers().Attributes;
  }
  const TerminalAnswers& told = answers_.Answers();
  if (askedMode_) {
    mode_ = *askedMode_;
  } else if (told.Kitty) {
    mode_ = TerminalMode::Kitty;
  } else if (told.Sixel) {
    mode_ = TerminalMode::Sixel;
  } else {
    mode_ = TextModeFor(CurrentSize());
  }
  if (IsPixelMode(mode_)) pixels_ = MakePainter(mode_);
}

// Braille dots where the terminal holds a dot for every pixel; at a fraction
// they lose the patterns' shapes, and grey half blocks look better.
TerminalMode TerminalBackend::TextModeFor(const TerminalSize& size) const {
  if (askedMode_ && !IsPixelMode(*askedMode_)) return *askedMode_;
  return FitBraille(size.Columns, size.Rows).Fraction == 1 ? TerminalMode::Braille : TerminalMode::Blocks;
}

TerminalPainter& TerminalBackend::PainterFor(const TerminalSize& size) {
  if (pixels_ != nullptr && FitPixels(size).Scale > 0) return *pixels_;
  const TerminalMode text = TextModeFor(size);
  if (!IsPixelMode(mode_)) mode_ = text;
  std::unique_ptr<TerminalPainter>& painter = text == TerminalMode::Braille ? braille_ : blocks_;
  if (painter == nullptr) painter = MakePainter(text);
  return *painter;
}

TerminalSize TerminalBackend::CurrentSize() const {
  TerminalSize size;
  winsize window{};
  if ((::ioctl(output_, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) ||
      (::ioctl(input_, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0)) {
    size.Columns = window.ws_col;
    size.Rows = window.ws_row;
    size.CellWidth = window.ws_xpixel / window.ws_col;
    size.CellHeight = window.ws_ypixel / window.ws_row;
  }
  if (size.CellWidth == 0 || size.CellHeight == 0) {
    const TerminalAnswers& told = answers_.Answers();
    const bool named = askedMode_.has_value();
    size.CellWidth = told.CellWidth > 0 ? told.CellWidth : named ? AssumedCellWidth : 0;
    size.CellHeight = told.CellHeight > 0 ? told.CellHeight : named ? AssumedCellHeight : 0;
  }
  if (mode_ == TerminalMode::Sixel) {
    const TerminalAnswers& told = answers_.Answers();
    const bool toldLargest = told.SixelWidth > 0 && told.SixelHeight > 0;
    size.ImageWidth = toldLargest ? told.SixelWidth : AssumedSixelWidth;
    size.ImageHeight = toldLargest ? told.SixelHeight : AssumedSixelHeight;
  }
  return Bounded(size);
}

void TerminalBackend::EnterGraphics() {
  inputIsTerminal_ = ::tcgetattr(input_, &saved_) == 0;
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);  // ISIG stays: Ctrl-C breaks
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ArmTerminalGuard(input_, inputIsTerminal_ ? &saved_ : nullptr, inputIsTerminal_ ? &raw : nullptr, output_);
  if (inputIsTerminal_) ::tcsetattr(input_, TCSANOW, &raw);
  inGraphics_ = true;
  if (!chosen_) ChooseMode();
  sized_ = false;  // the first picture lays itself out and draws everything
  backlog_ = {};
  sent_ = 0;
  Write(EnterScreenSequence);
}

void TerminalBackend::LeaveGraphics() {
  if (!inGraphics_) return;
  inGraphics_ = false;
  // What still waits is never sent: the terminal is given back at once, an
  // unfinished picture ended first.
  std::string leave(queue_.Drop() ? StringTerminator : std::string_view{});
  if (painter_ != nullptr) leave += painter_->Farewell();
  leave += LeaveScreenSequence;
  Write(leave);
  if (inputIsTerminal_) ::tcsetattr(input_, TCSADRAIN, &saved_);
  DisarmTerminalGuard();
}

bool TerminalBackend::NeedsRedraw() {
  if (!inGraphics_) return false;
  if (TakeResumedFromStop()) sized_ = false;  // back from Ctrl-Z on a cleared screen
  return pictureLeftOut_ || !sized_ || CurrentSize() != size_;
}

// The terminal is behind when its answers say so (or while the first is
// awaited), or, where it does not answer, when it has no room for more (our
// queue holds anything) or its own queue holds more than half a picture; and
// whenever the cap allows no more bytes.
bool TerminalBackend::Behind() {
  if (!leaveOut_) return false;
  if (Asks()) ReadAnswers();
  if (queue_.IsOpen()) queue_.Hand(MayHand());
  const auto now = std::chrono::steady_clock::now();
  if (backlog_.Behind(sent_, now)) return true;
  if (!backlog_.Answers()) {
    if (queue_.IsOpen()) {
      if (queue_.Waiting() > 0) return true;
    } else {
      pollfd room{output_, POLLOUT, 0};
      if (::poll(&room, 1, 0) <= 0 || (room.revents & POLLOUT) == 0) return true;
    }
    int unread = 0;
    if (::ioctl(output_, TIOCOUTQ, &unread) == 0 && unread > 0 && static_cast<std::size_t>(unread) > lastPicture_ / 2) {
      return true;
    }
  }
  if (mostRate_ == 0) return false;
  const double rate = static_cast<double>(mostRate_);
  allowance_ = std::min(rate / 4, allowance_ + rate * std::chrono::duration<double>(now - allowedAt_).count());
  allowedAt_ = now;
  return allowance_ < 0;
}

void TerminalBackend::Present(const std::uint8_t* videoMemory, const Dac& dac) {
  const bool leftOutBefore = pictureLeftOut_;
  pictureLeftOut_ = sized_ && Behind();
  if (pictureLeftOut_) {
    // Offered again at the next retrace, a picture left out counts once.
    const bool same =
        leftOutBefore && dac == leftOutDac_ && std::equal(leftOutPicture_.begin(), leftOutPicture_.end(), videoMemory);
    if (!same) {
      ++leftOut_;
      leftOutPicture_.assign(videoMemory, videoMemory + ScreenBytes);
      leftOutDac_ = dac;
    }
    return;
  }
  out_.clear();
  const TerminalSize size = CurrentSize();
  if (!sized_ || size != size_) {
    size_ = size;
    sized_ = true;
    TerminalPainter* next = &PainterFor(size);
    if (painter_ != nullptr && painter_ != next) out_ += painter_->Farewell();
    painter_ = next;
    painter_->Resize(size);
    SetGuardFarewell(painter_->Farewell());
  }
  painter_->Paint(videoMemory, ColoursOf(dac), out_);
  lastPicture_ = out_.size();
  allowance_ -= static_cast<double>(out_.size());
  Send(out_);
}

// A question before the picture, on a link known to be empty, measures the
// round trip alone; the one after it tells when the picture was read, and
// those at its breaks, every half budget, how far it came meanwhile.
void TerminalBackend::Send(std::string_view picture) {
  if (!Asks()) {
    Write(picture, Breaks::CutShort);
    return;
  }
  if (backlog_.AllAnswered(sent_)) Ask(true);
  if (!queue_.IsOpen()) {
    Write(picture, Breaks::CutShort);
    sent_ += picture.size();
    Ask(false);
    return;
  }
  constexpr std::uint64_t LeastQuestionSpacing = 256;
  const auto every = static_cast<std::size_t>(std::max(LeastQuestionSpacing, backlog_.Budget() / 2));
  std::size_t from = 0;
  for (const std::size_t at : SequenceBreaks(picture, every)) {
    queue_.Add(picture.substr(from, at - from));
    sent_ += at - from;
    Ask(false);
    from = at;
  }
  queue_.Add(picture.substr(from));
  sent_ += picture.size() - from;
  Ask(false);
  queue_.Hand(MayHand());
}

std::size_t TerminalBackend::MayHand() const {
  const std::uint64_t most = backlog_.MostHanded();
  const std::uint64_t handed = sent_ - queue_.Waiting();
  return most > handed ? static_cast<std::size_t>(std::min<std::uint64_t>(most - handed, SIZE_MAX)) : 0;
}

void TerminalBackend::Ask(bool measuresRoundTrip) {
  if (!backlog_.WantsQuestion()) return;
  if (queue_.IsOpen()) {
    queue_.Add(StatusQuestion);
  } else {
    Write(StatusQuestion);
  }
  sent_ += StatusQuestion.size();
  backlog_.Asked(sent_, std::chrono::steady_clock::now(), measuresRoundTrip);
}

// Until the retrace the queue is handed over as the terminal takes it and
// its answers allow; a break ends the wait at once, to be taken.
void TerminalBackend::SleepUntil(Clock& clock, std::int64_t nanoseconds) {
  while (queue_.Waiting() > 0 && !inputEnded_) {
    const std::int64_t milliseconds = (nanoseconds - clock.NowNanoseconds()) / 1'000'000;
    if (milliseconds <= 0) break;
    if (const std::size_t may = MayHand(); may > 0) {
      if (!queue_.HandFor(static_cast<int>(milliseconds), may)) return;
      continue;
    }
    pollfd answer{input_, POLLIN, 0};
    if (::poll(&answer, 1, static_cast<int>(milliseconds)) < 0 && errno == EINTR) return;
    ReadAnswers();
  }
  clock.SleepUntil(nanoseconds);
}

// A picture goes out in pieces, and a break is looked for after each (a
// signal also cuts a blocked write short): a slow terminal may take seconds
// for a large picture, and a break ends it at once. The picture is then left
// unfinished, its escape sequence ended, and drawn whole next time. Taking
// and leaving the screen always go out whole.
void TerminalBackend::Write(std::string_view bytes, Breaks breaks) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (breaks == Breaks::CutShort && BreakArrived()) {
      WriteUnfinished(StringTerminator);
      sized_ = false;
      break;
    }
    const std::size_t piece = std::min(bytes.size() - done, WritePiece);
    const ssize_t put = ::write(output_, bytes.data() + done, piece);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN) {
      pollfd ready{output_, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else {
      break;  // the terminal is gone
    }
  }
  bytesWritten_ += done;
}

void TerminalBackend::WriteUnfinished(std::string_view bytes) {
  const ssize_t put = ::write(output_, bytes.data(), bytes.size());
  if (put > 0) bytesWritten_ += static_cast<std::uint64_t>(put);
}

// While the terminal's answers are late, what it sends is read here and the
// answers are taken out, so that only typed bytes count as a key.
void TerminalBackend::ReadAnswers() {
  bool ended = false;  // the terminal hung up: no answer will come, and its end is a key
  for (;;) {
    pollfd ready{input_, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) break;
    if ((ready.revents & POLLIN) == 0) {
      ended = true;
      break;
    }
    char bytes[256];
    const ssize_t got = ::read(input_, bytes, sizeof bytes);
    if (got == 0) ended = true;
    if (got <= 0) break;
    const bool hadPart = answers_.PartAnswer();
    answers_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
    if (!hadPart && answers_.PartAnswer()) partAnswerSince_ = std::chrono::steady_clock::now();
  }
  if (ended || (answers_.PartAnswer() && std::chrono::steady_clock::now() - partAnswerSince_ > EscapeKeyWait)) {
    answers_.GiveUpPart();
  }
  if (ended || (answers_.Answers().Attributes && !answers_.PartAnswer())) answersAwaited_ = false;
  if (ended) inputEnded_ = true;
  const auto now = std::chrono::steady_clock::now();
  for (int reports = answers_.TakeStatusReports(); reports > 0; --reports) backlog_.Answered(now);
}

bool TerminalBackend::KeyAvailable() {
  if (answersAwaited_ || answers_.PartAnswer() || Asks()) ReadAnswers();
  if (answers_.KeyTyped()) return true;
  if (Asks()) return inputEnded_;  // everything that came was read
  if (answersAwaited_ || answers_.PartAnswer()) return false;
  pollfd ready{input_, POLLIN, 0};
  return ::poll(&ready, 1, 0) > 0 && (ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Everything the terminal sends goes through the answer reader, which keeps the typed keys apart.
KeyPress TerminalBackend::ReadKey() {
  ReadAnswers();
  const KeyPress key = answers_.TakeKey();
  if (key.Name == Key::None && inputEnded_) return {Key::End};
  return key;
}

void TerminalBackend::FlushKeyboard() {
  answers_.ForgetKeys();
  if (::isatty(input_)) ::tcflush(input_, TCIFLUSH);
  backlog_.ForgetQuestions();  // their answers may have gone too
}
