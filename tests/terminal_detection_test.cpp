#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/braille_painter.h"
#include "platform/break_flag.h"
#include "platform/terminal_answers.h"
#include "platform/terminal_backend.h"
#include "tests/pseudo_terminal.h"
#include "tests/test_terminal.h"

namespace {

using namespace std::chrono_literals;

// --- The answers, taken out of what the terminal sends ---

struct AnswerCase {
  const char* Name;
  std::string Bytes;
  bool Kitty, Sixel, Attributes;
  int CellWidth, CellHeight;
  bool KeyTyped, PartAnswer;
  int SixelWidth = 0, SixelHeight = 0;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.Name; }

class Answers : public testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, AreToldApartFromKeys) {
  const AnswerCase& c = GetParam();
  for (const bool byteByByte : {false, true}) {
    AnswerReader reader;
    if (byteByByte) {
      for (char byte : c.Bytes) reader.Feed(std::string_view(&byte, 1));
    } else {
      reader.Feed(c.Bytes);
    }
    const TerminalAnswers& told = reader.Answers();
    EXPECT_EQ(told.Kitty, c.Kitty);
    EXPECT_EQ(told.Sixel, c.Sixel);
    EXPECT_EQ(told.Attributes, c.Attributes);
    EXPECT_EQ(told.CellWidth, c.CellWidth);
    EXPECT_EQ(told.CellHeight, c.CellHeight);
    EXPECT_EQ(told.SixelWidth, c.SixelWidth);
    EXPECT_EQ(told.SixelHeight, c.SixelHeight);
    EXPECT_EQ(reader.KeyTyped(), c.KeyTyped);
    EXPECT_EQ(reader.PartAnswer(), c.PartAnswer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, Answers,
    testing::Values(
        AnswerCase{"GraphicsProtocol", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, false, true, 0, 0, false, false},
        AnswerCase{"ProtocolRefused", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62c", false, false, true, 0, 0, false,
                   false},
        AnswerCase{"SixelAndCellSize", "\x1b[6;20;10t\x1b[?63;1;2;4;6c", false, true, true, 10, 20, false, false},
        AnswerCase{"LargestSixelImage", "\x1b[?2;0;2000;1500S\x1b[?63;4c", false, true, true, 0, 0, false, false, 2000,
                   1500},
        // An error status carries no size; the answer is no key all the same.
        AnswerCase{"LargestSixelImageRefused", "\x1b[?2;3S\x1b[?63;4c", false, true, true, 0, 0, false, false},
        AnswerCase{"FortyIsNotFour", "\x1b[?62;40;44c", false, false, true, 0, 0, false, false},
        AnswerCase{"NoAnswerYet", "", false, false, false, 0, 0, false, false},
        AnswerCase{"AnswerBegun", "\x1b[?6", false, false, false, 0, 0, false, true},
        AnswerCase{"KeysAroundAnAnswer", "q\x1b[?1;2cx", false, false, true, 0, 0, true, false},
        AnswerCase{"ArrowKey", "\x1b[A", false, false, false, 0, 0, true, false},
        AnswerCase{"AltKey", "\x1bq", false, false, false, 0, 0, true, false}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.Name); });

// The typed keys, told apart for a program that reads them one by one; answers are no keys.
TEST(TypedKeys, AreReadInTurnWithTheArrowsAndEscapeNamed) {
  const struct {
    std::string Bytes;
    std::vector<KeyPress> Keys;
  } cases[] = {
      {"gG ", {TextKey('g'), TextKey('G'), TextKey(' ')}},
      {"\x1b[D\x1b[C\x1b[A\x1b[B", {{Key::Left}, {Key::Right}, {Key::Up}, {Key::Down}}},
      {"q\x1b[?1;2cx", {TextKey('q'), TextKey('x')}},
      {"\x1b[1;5C", {{Key::Other}}},  // a modified arrow
      {"\x1b", {{Key::Escape}}},      // alone, once the wait for more gave up
  };
  for (const auto& c : cases) {
    for (const bool byteByByte : {false, true}) {
      AnswerReader reader;
      if (byteByByte) {
        for (char byte : c.Bytes) reader.Feed(std::string_view(&byte, 1));
      } else {
        reader.Feed(c.Bytes);
      }
      reader.GiveUpPart();
      std::vector<KeyPress> keys;
      for (KeyPress key = reader.TakeKey(); key.Name != Key::None; key = reader.TakeKey()) keys.push_back(key);
      EXPECT_EQ(keys, c.Keys) << c.Bytes.size() << (byteByByte ? " byte by byte" : "");
    }
  }
}

// The answers to the status question are counted and are no keys, whatever
// comes around them; an Escape just before one is still the Escape key.
TEST(StatusReports, AreCountedApartFromTheKeys) {
  const struct {
    std::string Bytes;
    int Reports;
    std::vector<KeyPress> Keys;
  } cases[] = {
      {"\x1b[0n", 1, {}},
      {"g\x1b[0n\x1b[0nG", 2, {TextKey('g'), TextKey('G')}},
      {"\x1b\x1b[0n", 1, {{Key::Escape}}},
      {"\x1b[0n\x1b[D\x1b[3n", 2, {{Key::Left}}},
      {"\x1b[6n\x1b[1;2R", 0, {{Key::Other}, {Key::Other}}},  // no answer of ours: a key
  };
  for (const auto& c : cases) {
    for (const bool byteByByte : {false, true}) {
      AnswerReader reader;
      int reports = 0;
      if (byteByByte) {
        for (char byte : c.Bytes) {
          reader.Feed(std::string_view(&byte, 1));
          reports += reader.TakeStatusReports();
        }
      } else {
        reader.Feed(c.Bytes);
        reports += reader.TakeStatusReports();
      }
      reader.GiveUpPart();
      std::vector<KeyPress> keys;
      for (KeyPress key = reader.TakeKey(); key.Name != Key::None; key = reader.TakeKey()) keys.push_back(key);
      EXPECT_EQ(reports, c.Reports) << c.Bytes.size() << (byteByByte ? " byte by byte" : "");
      EXPECT_EQ(keys, c.Keys) << c.Bytes.size() << (byteByByte ? " byte by byte" : "");
    }
  }
}

// --- A fake terminal on the far side of a pseudo-terminal ---

class FakeTerminal {
 public:
  // `answer` is sent once the device attributes are asked for; empty: never answers.
  FakeTerminal(std::string answer, unsigned short columns = 100, unsigned short rows = 40, unsigned short cellWidth = 0,
               unsigned short cellHeight = 0)
      : answer_(std::move(answer)) {
    winsize size{rows, columns, static_cast<unsigned short>(columns * cellWidth),
                 static_cast<unsigned short>(rows * cellHeight)};
    ok_ = ::openpty(&master_, &slave_, nullptr, nullptr, &size) == 0;
    if (ok_) reader_ = std::thread([this] { Serve(); });
  }
  ~FakeTerminal() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }
  bool Ok() const { return ok_; }
  int Slave() const { return slave_; }
  void Type(std::string_view bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }
  // The terminal goes away (its window closed).
  void HangUp() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    ::close(master_);
    master_ = -1;
  }
  void Resize(unsigned short columns, unsigned short rows, unsigned short pixelsAcross = 0,
              unsigned short pixelsDown = 0) {
    winsize size{rows, columns, pixelsAcross, pixelsDown};
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  // A slow terminal takes 4 KiB every 10 ms.
  void ReadSlowly(bool slowly) { slowly_ = slowly; }
  // Everything the program wrote so far, once it has been quiet for a moment.
  std::string Written() {
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(mutex_);
    return written_;
  }
  std::string TakeWritten() {
    std::string text = Written();
    std::lock_guard lock(mutex_);
    written_.erase(0, text.size());
    return text;
  }

 private:
  void Serve() {
    bool answered = false;
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 5) <= 0) continue;
      char bytes[65536];
      const ssize_t got = ::read(master_, bytes, slowly_ ? 4096 : sizeof bytes);
      if (got <= 0) continue;
      if (slowly_) std::this_thread::sleep_for(10ms);
      std::lock_guard lock(mutex_);
      written_.append(bytes, static_cast<std::size_t>(got));
      if (!answered && !answer_.empty() && written_.find("\x1b[c") != std::string::npos) {
        Type(answer_);
        answered = true;
      }
    }
  }

  std::string answer_;
  int master_ = -1, slave_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false}, slowly_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::string written_;
};

struct DetectionCase {
  const char* Name;
  std::string Answer;
  unsigned short Columns, Rows;
  TerminalMode Expected;
  std::string DrawnWith;  // a part of what the first picture writes
};

void PrintTo(const DetectionCase& c, std::ostream* out) { *out << c.Name; }

class Detection : public testing::TestWithParam<DetectionCase> {};

TEST_P(Detection, ChoosesWhatTheTerminalSpeaksWithinTheTimeLimit) {
  const DetectionCase& c = GetParam();
  FakeTerminal terminal(c.Answer, c.Columns, c.Rows, 10, 20);
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  TerminalBackend backend(terminal.Slave(), terminal.Slave(), std::nullopt);
  const auto start = std::chrono::steady_clock::now();
  backend.EnterGraphics();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(backend.Mode(), c.Expected);
  EXPECT_LT(took, 200ms);
  if (c.Answer.empty()) {
    EXPECT_GE(took, AnswerTimeout);
  }
  std::vector<std::uint8_t> screen(ScreenBytes, 0);
  backend.Present(screen.data(), DefaultVgaPalette());
  EXPECT_FALSE(backend.KeyAvailable());
  backend.LeaveGraphics();
  const std::string written = terminal.Written();
  EXPECT_NE(written.find(TerminalQuestions), std::string::npos);
  EXPECT_NE(written.find(c.DrawnWith), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, Detection,
    testing::Values(DetectionCase{"GraphicsProtocol", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", 100, 40, TerminalMode::Kitty,
                                  "\x1b_Ga=T"},
                    DetectionCase{"Sixel", "\x1b[?62;4;22c", 100, 40, TerminalMode::Sixel, "\x1bP9;1q"},
                    // 1400x980 pixels hold 1280x960 where the terminal draws sixel images that large; one that
                    // does not say, or cannot, is taken to draw 1000x1000 at most, as a common default.
                    DetectionCase{"SixelLargestImageTold", "\x1b[?2;0;2000;2000S\x1b[?62;4c", 140, 50,
                                  TerminalMode::Sixel, "\x1bP9;1q\"1;1;1280;960#"},
                    DetectionCase{"SixelLargestImageSmall", "\x1b[?2;0;1279;2000S\x1b[?62;4c", 140, 50,
                                  TerminalMode::Sixel, "\x1bP9;1q\"1;1;960;720#"},
                    DetectionCase{"SixelLargestImageUntold", "\x1b[?62;4c", 140, 50, TerminalMode::Sixel,
                                  "\x1bP9;1q\"1;1;960;720#"},
                    DetectionCase{"SixelLargestImageRefused", "\x1b[?2;3S\x1b[?62;4c", 140, 50, TerminalMode::Sixel,
                                  "\x1bP9;1q\"1;1;960;720#"},
                    // Without pixels: braille where every pixel gets a dot, half blocks where not.
                    DetectionCase{"NoGraphics", "\x1b[?1;2c", 100, 40, TerminalMode::Blocks, "\x1b[0m\x1b[2J"},
                    DetectionCase{"NoGraphicsLarge", "\x1b[?1;2c", 160, 50, TerminalMode::Braille, "\x1b[0m\x1b[2J"},
                    DetectionCase{"NeverAnswers", "", 100, 40, TerminalMode::Blocks, "\x1b[0m\x1b[2J"},
                    DetectionCase{"NeverAnswersLarge", "", 200, 60, TerminalMode::Braille, "\x1b[0m\x1b[2J"}),
    [](const testing::TestParamInfo<DetectionCase>& info) { return std::string(info.param.Name); });

TEST(Detection, ANamedTextModeAsksNothing) {
  FakeTerminal terminal("\x1b_Gi=31;OK\x1b\\\x1b[?62;4c");
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  TerminalBackend backend(terminal.Slave(), terminal.Slave(), TerminalMode::Blocks);
  backend.EnterGraphics();
  std::vector<std::uint8_t> screen(ScreenBytes, 15);
  backend.Present(screen.data(), DefaultVgaPalette());
  backend.LeaveGraphics();
  EXPECT_EQ(backend.Mode(), TerminalMode::Blocks);
  const std::string written = terminal.Written();
  EXPECT_EQ(written.find("\x1b[c"), std::string::npos);
  EXPECT_NE(written.find("48;2;255;255;255m"), std::string::npos);
}

// Answers that come after the time-out are no keystroke; typed bytes are,
// and so is an Escape that nothing follows.
TEST(Detection, LateAnswersAreNoKeys) {
  FakeTerminal terminal("");
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  TerminalBackend backend(terminal.Slave(), terminal.Slave(), std::nullopt);
  backend.EnterGraphics();
  terminal.Type("\x1b[6;20;10t\x1b[?62;");
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(backend.KeyAvailable());
  terminal.Type("4c");
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(backend.KeyAvailable());
  terminal.Type("q");
  std::this_thread::sleep_for(30ms);
  EXPECT_TRUE(backend.KeyAvailable());
  backend.FlushKeyboard();
  EXPECT_FALSE(backend.KeyAvailable());
  backend.LeaveGraphics();
}

TEST(Detection, AnEscapeKeyWhileAnswersAreLateIsAKey) {
  FakeTerminal terminal("");
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  TerminalBackend backend(terminal.Slave(), terminal.Slave(), std::nullopt);
  backend.EnterGraphics();
  terminal.Type("\x1b");
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(backend.KeyAvailable());  // it may still become an answer
  std::this_thread::sleep_for(150ms);
  EXPECT_TRUE(backend.KeyAvailable());
  backend.LeaveGraphics();
}

// A terminal that goes away before it answered ends the wait for keys.
TEST(Detection, ATerminalThatHangsUpIsAKey) {
  FakeTerminal terminal("");
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  TerminalBackend backend(terminal.Slave(), terminal.Slave(), std::nullopt);
  backend.EnterGraphics();
  EXPECT_FALSE(backend.KeyAvailable());
  terminal.HangUp();
  EXPECT_TRUE(backend.KeyAvailable());
  backend.LeaveGraphics();
}

// Sixel named by the user in a terminal that answers late: 1000x1000 at
// most until it says it draws larger images, then the picture is drawn again
// at the size it allows; its answer is no key.
TEST(Detection, ALateLargestSixelImageEnlargesThePicture) {
  FakeTerminal terminal("", 140, 50, 10, 20);
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  TerminalBackend backend(terminal.Slave(), terminal.Slave(), TerminalMode::Sixel);
  backend.EnterGraphics();
  std::vector<std::uint8_t> screen(ScreenBytes, 0);
  backend.Present(screen.data(), DefaultVgaPalette());
  EXPECT_NE(terminal.TakeWritten().find("\"1;1;960;720#"), std::string::npos);
  EXPECT_FALSE(backend.NeedsRedraw());
  terminal.Type("\x1b[?2;0;1280;960S\x1b[?62;4c");
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(backend.KeyAvailable());
  EXPECT_TRUE(backend.NeedsRedraw());
  backend.Present(screen.data(), DefaultVgaPalette());
  EXPECT_NE(terminal.TakeWritten().find("\"1;1;1280;960#"), std::string::npos);
  backend.LeaveGraphics();
}

// --- Sizes no real terminal has ---

struct LyingCase {
  const char* Name;
  std::string Answer;
  unsigned short Columns, Rows, PixelsAcross, PixelsDown;  // as the window size tells them
  std::string DrawnWith;                                   // a part of what the first picture writes
  bool Pixels;                                             // drawn with a graphics protocol
};

void PrintTo(const LyingCase& c, std::ostream* out) { *out << c.Name; }

class LyingTerminal : public testing::TestWithParam<LyingCase> {};

// A cell larger than 64x128 pixels is a lie: the picture is drawn in text
// cells. A picture is at most 8192 pixels on either side however large an
// image the terminal says it draws.
TEST_P(LyingTerminal, GetsAPictureOfBoundedSize) {
  const LyingCase& c = GetParam();
  FakeTerminal terminal(c.Answer);
  ASSERT_TRUE(terminal.Ok());
  terminal.Resize(c.Columns, c.Rows, c.PixelsAcross, c.PixelsDown);
  TerminalBackend backend(terminal.Slave(), terminal.Slave(), std::nullopt);
  backend.EnterGraphics();
  EXPECT_EQ(backend.Mode(), TerminalMode::Sixel);
  std::vector<std::uint8_t> screen(ScreenBytes, 0);
  backend.Present(screen.data(), DefaultVgaPalette());
  backend.LeaveGraphics();
  const std::string written = terminal.Written();
  EXPECT_NE(written.find(c.DrawnWith), std::string::npos);
  EXPECT_EQ(written.find("\x1bP9;1q") != std::string::npos, c.Pixels);
  EXPECT_LT(written.size(), 1u << 20);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, LyingTerminal,
    testing::Values(LyingCase{"CellOf5000", "\x1b[6;5000;5000t\x1b[?62;4c", 80, 24, 0, 0, "\x1b[0m\x1b[2J", false},
                    LyingCase{"CellOf100000", "\x1b[6;100000;100000t\x1b[?62;4c", 80, 24, 0, 0, "\x1b[0m\x1b[2J",
                              false},
                    LyingCase{"CellOfTheLargestInt", "\x1b[6;2147483647;2147483647t\x1b[?62;4c", 80, 24, 0, 0,
                              "\x1b[0m\x1b[2J", false},
                    // An ssh client may set any window size; 1x3 cells leave one text cell.
                    LyingCase{"WindowOf65535Pixels", "\x1b[?62;4c", 1, 3, 65535, 65535, "\x1b[0m\x1b[2J", false},
                    LyingCase{"LargestImageOf1e9", "\x1b[6;128;64t\x1b[?2;0;1000000000;1000000000S\x1b[?62;4c", 200, 60,
                              0, 0, "\"1;1;8000;6000#", true},
                    LyingCase{"LargestCellsTrue", "\x1b[?2;0;2000;2000S\x1b[?62;4c", 30, 10, 30 * 64, 10 * 128,
                              "\"1;1;1280;960#", true}),
    [](const testing::TestParamInfo<LyingCase>& info) { return std::string(info.param.Name); });

// --- A break while a picture is written ---

extern "C" void RaiseBreakOnSignal(int) { RaiseBreakFlag(); }

// A terminal that takes 400 KB a second would need seconds for a large sixel
// picture; a break (a signal to the thread that writes, as Ctrl-C is) ends the
// writing within 100 ms, and the screen is still left as it was.
TEST(TerminalBreak, EndsTheWritingOfALargePicture) {
  FakeTerminal terminal("\x1b[?2;0;8192;8192S\x1b[?62;4c", 200, 60, 64, 128);
  ASSERT_TRUE(terminal.Ok());
  TerminalBackend backend(terminal.Slave(), terminal.Slave(), TerminalMode::Sixel);
  backend.EnterGraphics();
  terminal.TakeWritten();
  terminal.ReadSlowly(true);
  struct sigaction action {};
  action.sa_handler = RaiseBreakOnSignal;
  sigemptyset(&action.sa_mask);
  struct sigaction before {};
  ::sigaction(SIGUSR1, &action, &before);

  const std::vector<std::uint8_t> screen = RandomScreen(7);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    backend.Present(screen.data(), DefaultVgaPalette());
    done = true;
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(done);  // still writing
  const auto broken = std::chrono::steady_clock::now();
  ::pthread_kill(writer.native_handle(), SIGUSR1);
  while (!done && std::chrono::steady_clock::now() - broken < 10s) std::this_thread::sleep_for(1ms);
  const auto took = std::chrono::steady_clock::now() - broken;
  writer.join();
  EXPECT_LT(took, 100ms);

  terminal.ReadSlowly(false);
  ClearBreakFlag();
  ::sigaction(SIGUSR1, &before, nullptr);
  backend.LeaveGraphics();
  const std::string written = terminal.Written();
  EXPECT_LT(written.size(), 2'000'000u);  // far from the whole picture
  const std::size_t left = written.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos);
  EXPECT_NE(written.rfind("\x1b\\", left), std::string::npos);  // the cut image is ended
}

// --- Resizing ---

TEST(TerminalResize, TheWholePictureIsDrawnAgainAtTheNewSize) {
  FakeTerminal terminal("", 160, 50);
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  TerminalBackend backend(terminal.Slave(), terminal.Slave(), TerminalMode::Braille);
  backend.EnterGraphics();
  Dac dac = DefaultVgaPalette();
  dac[255] = {63, 63, 63};
  const ScreenColours colours = ColoursOf(dac);
  const std::vector<std::uint8_t> screen = RandomScreen(7, 2);
  backend.Present(screen.data(), dac);
  TestTerminal large(160, 50);
  large.Feed(terminal.TakeWritten());
  EXPECT_EQ(WrongBrailleDots(large, 160, 50, screen, colours), 0);
  EXPECT_FALSE(backend.NeedsRedraw());

  terminal.Resize(80, 25);
  EXPECT_TRUE(backend.NeedsRedraw());
  backend.Present(screen.data(), dac);
  EXPECT_FALSE(backend.NeedsRedraw());
  TestTerminal small(80, 25);
  small.Feed(terminal.TakeWritten());
  EXPECT_EQ(small.NotUnderstood(), 0);
  EXPECT_EQ(WrongBrailleDots(small, 80, 25, screen, colours), 0);
  backend.LeaveGraphics();
}

// A terminal too small for the picture's pixels shows it in half blocks, and
// its pixels again once it is large enough; the image is removed meanwhile.
TEST(TerminalResize, PixelsGiveWayToTextCellsInATinyTerminal) {
  FakeTerminal terminal("\x1b_Gi=31;OK\x1b\\\x1b[?62c", 100, 40, 10, 20);
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  TerminalBackend backend(terminal.Slave(), terminal.Slave(), std::nullopt);
  backend.EnterGraphics();
  ASSERT_EQ(backend.Mode(), TerminalMode::Kitty);
  const std::vector<std::uint8_t> screen = RandomScreen(7, 4);
  Dac dac = DefaultVgaPalette();
  dac[255] = {63, 63, 63};
  backend.Present(screen.data(), dac);
  EXPECT_NE(terminal.TakeWritten().find("\x1b_Ga=T"), std::string::npos);
  winsize tiny{10, 30, 300, 200};
  ::ioctl(terminal.Slave(), TIOCSWINSZ, &tiny);
  backend.Present(screen.data(), dac);
  const std::string text = terminal.TakeWritten();
  EXPECT_NE(text.find("\x1b_Ga=d,d=I"), std::string::npos);
  EXPECT_NE(text.find("\u2580"), std::string::npos);  // half blocks
  winsize large{40, 100, 1000, 800};
  ::ioctl(terminal.Slave(), TIOCSWINSZ, &large);
  backend.Present(screen.data(), dac);
  EXPECT_NE(terminal.TakeWritten().find("\x1b_Ga=T"), std::string::npos);
  backend.LeaveGraphics();
  EXPECT_NE(terminal.Written().find("\x1b_Ga=d,d=I"), std::string::npos);
}

// --- A terminal that reads slower than it is written to ---

// Pictures of every other screen, all of them changed, so that each writes a whole screen.
void PresentChanging(TerminalBackend& backend, int pictures, std::chrono::milliseconds apart = 0ms) {
  std::vector<std::uint8_t> screen(ScreenBytes);
  for (int i = 0; i < pictures; ++i) {
    std::fill(screen.begin(), screen.end(), static_cast<std::uint8_t>(i % 2 == 0 ? 15 : 0));
    backend.Present(screen.data(), DefaultVgaPalette());
    std::this_thread::sleep_for(apart);
  }
}

// With a cap, no more than the cap goes out a second (and a quarter second's worth ahead).
TEST(Backlog, TheCapBoundsTheBytesASecond) {
  FakeTerminal terminal("", 80, 24);
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  TerminalBackend backend(terminal.Slave(), terminal.Slave(), TerminalMode::Blocks);
  constexpr std::uint64_t Cap = 20000;
  backend.LeavePicturesOutWhenBehind(Cap);
  backend.EnterGraphics();
  const auto start = std::chrono::steady_clock::now();
  PresentChanging(backend, 50, 10ms);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t onePicture = 4000;  // a whole 80x24 screen of one colour is far less
  EXPECT_LE(backend.BytesWritten(), static_cast<std::uint64_t>(Cap * seconds) + Cap / 4 + onePicture);
  EXPECT_GT(backend.PicturesLeftOut(), 0u);
  backend.LeaveGraphics();
}

}  // namespace
