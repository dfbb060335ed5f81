#pragma once
// Asking the terminal what it can show. Four questions go out at once: a
// graphics-protocol query for a tiny image (a terminal that speaks the
// protocol answers "OK"), the cell size in pixels, the largest sixel image
// it draws (the graphics attribute "sixel geometry" at its maximum: a larger
// image is refused whole, while the window's own size is fitted apart), and
// the primary device attributes, which every terminal answers and answers
// last (attribute 4 is sixel graphics). A terminal that does not answer in
// time is taken to speak no protocol; its answers may still come later,
// mixed into the keys, and are then taken out of them, so they never count
// as a keystroke.

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

#include "platform/key_press.h"

// The sixel question carries a value that is ignored: some terminals answer
// a graphics attribute only when all three parameters are given.
inline constexpr char TerminalQuestions[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[?2;4;0S\x1b[c";

// How long the questions are waited for.
inline constexpr std::chrono::milliseconds AnswerTimeout{150};

struct TerminalAnswers {
  bool Kitty = false;                   // the graphics query was answered "OK"
  bool Sixel = false;                   // device attribute 4
  bool Attributes = false;              // the device attributes came: nothing else will
  int CellWidth = 0, CellHeight = 0;    // pixels, 0 when not told
  int SixelWidth = 0, SixelHeight = 0;  // the largest sixel image in pixels, 0 when not told or refused
};

// Takes the answers out of the bytes coming from the terminal. Everything
// else in them is typed.
class AnswerReader {
 public:
  void Feed(std::string_view bytes);
  const TerminalAnswers& Answers() const { return answers_; }
  // Bytes that are no answer came.
  bool KeyTyped() const { return keyTyped_; }
  void ForgetKeys() {
    keyTyped_ = false;
    keys_.clear();
  }
  // The typed keys, one at a time in the order typed; Key::None when none is left.
  KeyPress TakeKey();
  // An escape sequence has begun and not ended: it may be an answer, or the
  // Escape key when nothing follows it.
  bool PartAnswer() const { return !pending_.empty(); }
  // Counts a begun sequence that was not completed as typed.
  void GiveUpPart();
  // How many status reports (the answer to StatusQuestion) came since the last call.
  int TakeStatusReports() {
    const int reports = statusReports_;
    statusReports_ = 0;
    return reports;
  }

 private:
  void Take();
  void Understand(std::string_view sequence);
  void Typed(KeyPress key);

  TerminalAnswers answers_;
  bool keyTyped_ = false;
  std::deque<KeyPress> keys_;
  std::string pending_;
  int statusReports_ = 0;
};

// Sends the questions and reads the answers until the device attributes
// came or the time-out passed; `reader` keeps whatever comes later.
void AskTerminal(int inputFd, int outputFd, AnswerReader& reader);
