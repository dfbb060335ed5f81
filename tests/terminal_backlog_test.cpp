#include "platform/terminal_backlog.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/emulated_vga.h"
#include "platform/terminal_answers.h"
#include "platform/terminal_backend.h"
#include "platform/terminal_sequences.h"
#include "tests/far_terminal.h"
#include "tests/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;
using Time = TerminalBacklog::Time;

// --- The backlog over a simulated link ---

struct Link {
  const char* Name;
  double BytesPerSecond;
  std::chrono::milliseconds RoundTrip;
  std::uint64_t Picture;  // every retrace has one, more than the link carries
};

void PrintTo(const Link& c, std::ostream* out) { *out << c.Name; }

class OverALink : public testing::TestWithParam<Link> {};

// A program sends a picture at each retrace unless the terminal is behind,
// with a question before it on an empty link and one after it. The link
// shows the bytes at its rate and the answers come back a round trip later.
// Once the link is measured, what waits to be shown stays within 50 ms of the
// link (or half a kilobyte) and a picture, and the link is kept busy, however
// far away the terminal is.
TEST_P(OverALink, WhatWaitsStaysSmallAndTheLinkBusy) {
  const Link& link = GetParam();
  constexpr std::uint64_t Question = 4;
  TerminalBacklog backlog;
  std::uint64_t sent = 0, pictures = 0, leftOut = 0;
  double shown = 0;
  std::deque<std::uint64_t> questions;  // where each question ends, not shown yet
  std::deque<Time> answers;             // when each answer arrives
  double mostWaiting = 0, shownAtTwoSeconds = 0;
  const Time start{};
  constexpr int Milliseconds = 6000;
  auto ask = [&](Time now, bool measuresRoundTrip) {
    if (!backlog.WantsQuestion()) return;
    sent += Question;
    questions.push_back(sent);
    backlog.Asked(sent, now, measuresRoundTrip);
  };
  for (int ms = 0; ms < Milliseconds; ++ms) {
    const Time now = start + std::chrono::milliseconds(ms);
    if (ms == 2000) shownAtTwoSeconds = shown;
    shown = std::min(static_cast<double>(sent), shown + link.BytesPerSecond / 1000);
    while (!questions.empty() && static_cast<double>(questions.front()) <= shown) {
      questions.pop_front();
      answers.push_back(now + link.RoundTrip);
    }
    while (!answers.empty() && answers.front() <= now) {
      answers.pop_front();
      backlog.Answered(now);
    }
    if (ms % 14 != 0) continue;  // a retrace
    if (backlog.Behind(sent, now)) {
      ++leftOut;
      continue;
    }
    if (backlog.AllAnswered(sent)) ask(now, true);
    sent += link.Picture;
    ask(now, false);
    ++pictures;
    if (ms > 2000) mostWaiting = std::max(mostWaiting, static_cast<double>(sent) - shown);
  }
  const double retrace = link.BytesPerSecond * 0.015;
  EXPECT_LE(mostWaiting,
            std::max(link.BytesPerSecond * 0.05, 512.0) + retrace + static_cast<double>(link.Picture) + 2 * Question);
  EXPECT_GE(shown - shownAtTwoSeconds, 0.75 * link.BytesPerSecond * (Milliseconds - 2000) / 1000);
  EXPECT_GT(leftOut, 0u);
  EXPECT_GT(pictures, 0u);
}

INSTANTIATE_TEST_SUITE_P(Links, OverALink,
                         testing::Values(Link{"SlowAndNear", 20'000, 1ms, 2'000},
                                         Link{"SlowAndFar", 20'000, 150ms, 2'000},
                                         Link{"FastAndFar", 2'000'000, 100ms, 40'000},
                                         Link{"PicturesLargerThanTheBudget", 10'000, 20ms, 8'000}),
                         [](const testing::TestParamInfo<Link>& info) { return std::string(info.param.Name); });

// A terminal that never answers holds the pictures back only for a while,
// and is asked a few times, no more.
TEST(TerminalBacklog, ATerminalThatNeverAnswersIsAskedAFewTimes) {
  TerminalBacklog backlog;
  const Time start{};
  int asked = 0;
  for (int i = 0; i < 1000 && backlog.WantsQuestion(); ++i) {
    backlog.Asked(static_cast<std::uint64_t>(i + 1) * 1000, start, false);
    ++asked;
  }
  EXPECT_LE(asked, 64);
  EXPECT_TRUE(backlog.Behind(1'000'000, start + AnswerTimeout / 2));
  EXPECT_FALSE(backlog.Behind(1'000'000, start + AnswerTimeout + 1ms));
}

// --- The terminal backend, at the far end of a slow link ---

// Pictures of every other screen, all of them changed, at the retraces of
// `seconds`, through the retrace wait that hands the writes over.
void PlayChanging(TerminalBackend& backend, double seconds, const std::function<void()>& afterEach = nullptr) {
  MonotonicClock clock;
  std::vector<std::uint8_t> screen(ScreenBytes);
  const std::int64_t start = clock.NowNanoseconds();
  const auto end = start + static_cast<std::int64_t>(seconds * 1e9);
  for (int i = 0; clock.NowNanoseconds() < end; ++i) {
    std::fill(screen.begin(), screen.end(), static_cast<std::uint8_t>(i % 2 == 0 ? 15 : 0));
    backend.Present(screen.data(), DefaultVgaPalette());
    if (afterEach) afterEach();
    backend.SleepUntil(clock, (clock.NowNanoseconds() / RetracePeriodNs + 1) * RetracePeriodNs);
  }
}

// A backend on the far terminal, its pictures left out when the terminal is behind, on the alternate screen.
std::unique_ptr<TerminalBackend> PlayingOn(FarTerminal& terminal, TerminalMode mode) {
  terminal.Start();
  auto backend = std::make_unique<TerminalBackend>(terminal.Slave(), terminal.Slave(), mode);
  backend->LeavePicturesOutWhenBehind(0);
  backend->EnterGraphics();
  return backend;
}

// Over SSH what the terminal has not shown waits in sockets out of sight:
// its answers tell, and the pictures beyond are left out.
TEST(FarTerminal, AnsweringIsKeptWithinAFewPicturesOfThePresent) {
  constexpr std::size_t Every10Ms = 500;  // 50 KB a second
  FarTerminal terminal(Every10Ms, true);
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  const std::unique_ptr<TerminalBackend> playing = PlayingOn(terminal, TerminalMode::Blocks);
  TerminalBackend& backend = *playing;
  std::uint64_t mostWaiting = 0;
  PlayChanging(backend, 3, [&] { mostWaiting = std::max(mostWaiting, backend.BytesWritten() - terminal.Shown()); });
  backend.LeaveGraphics();
  // A whole 80x24 screen of one colour is less than 4000 bytes; 50 ms of the link is 2500.
  EXPECT_LT(mostWaiting, 2500u + 4000u + 2500u) << "bytes waiting to be shown";
  EXPECT_GT(backend.PicturesLeftOut(), 0u);
  EXPECT_GT(terminal.Shown(), 3 * 50'000 * 7 / 10) << "the link was kept busy";
}

// A picture left out is offered again at every retrace until it can go; it
// is still one picture left out.
TEST(FarTerminal, APictureOfferedAgainIsLeftOutOnce) {
  FarTerminal terminal(100, true);
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  const std::unique_ptr<TerminalBackend> playing = PlayingOn(terminal, TerminalMode::Blocks);
  TerminalBackend& backend = *playing;
  std::vector<std::uint8_t> screen(ScreenBytes, 15);
  backend.Present(screen.data(), DefaultVgaPalette());
  std::fill(screen.begin(), screen.end(), 0);
  for (int i = 0; i < 10; ++i) backend.Present(screen.data(), DefaultVgaPalette());
  EXPECT_TRUE(backend.NeedsRedraw());
  EXPECT_EQ(backend.PicturesLeftOut(), 1u);
  screen[0] = 15;
  backend.Present(screen.data(), DefaultVgaPalette());
  EXPECT_EQ(backend.PicturesLeftOut(), 2u);
  backend.LeaveGraphics();
}

// Without answers nothing is known of the far side: the pictures still come.
TEST(FarTerminal, ATerminalThatNeverAnswersStillGetsThePictures) {
  FarTerminal terminal(1 << 20, false);
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  const std::unique_ptr<TerminalBackend> playing = PlayingOn(terminal, TerminalMode::Blocks);
  TerminalBackend& backend = *playing;
  PlayChanging(backend, 2);
  backend.LeaveGraphics();
  for (int waited = 0; !terminal.ScreenLeftAt() && waited < 1000; ++waited) std::this_thread::sleep_for(10ms);
  const std::string shown = terminal.ShownText();
  std::size_t questions = 0;
  for (std::size_t at = shown.find("\x1b[5n"); at != std::string::npos; at = shown.find("\x1b[5n", at + 1)) ++questions;
  EXPECT_LE(questions, 64u);
  // Once the first answer was given up, 70 pictures a second, and each of them more than 1000 bytes.
  EXPECT_GT(backend.BytesWritten(), 50u * 1000u);
  EXPECT_NE(shown.find(LeaveScreen), std::string::npos);
}

// A terminal that reads slowly never holds up the program: a large picture is
// handed over between retraces, and the screen is given back at once, the
// unfinished picture ended.
TEST(FarTerminal, ALargePictureNeverHoldsUpTheCaller) {
  FarTerminal terminal(1000, true, 200, 60);
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  const std::unique_ptr<TerminalBackend> playing = PlayingOn(terminal, TerminalMode::Sixel);
  TerminalBackend& backend = *playing;
  std::vector<std::uint8_t> screen(ScreenBytes);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>((i * 7919) % 251);
  const auto before = std::chrono::steady_clock::now();
  backend.Present(screen.data(), DefaultVgaPalette());
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_LT(took, 1s) << "the picture is megabytes, which the link carries in a minute";
  std::this_thread::sleep_for(100ms);
  backend.LeaveGraphics();
  for (int waited = 0; !terminal.ScreenLeftAt() && waited < 1000; ++waited) std::this_thread::sleep_for(10ms);
  const std::string shown = terminal.ShownText();
  const std::size_t left = shown.rfind(LeaveScreen);
  ASSERT_NE(left, std::string::npos);
  const std::size_t image = shown.find(SixelImage);
  ASSERT_NE(image, std::string::npos);
  EXPECT_GT(shown.rfind(StringTerminator, left), image);  // the cut image is ended
  EXPECT_LT(shown.size(), 200'000u) << "the picture was not sent whole";
}

}  // namespace
