#pragma once
// How far behind a terminal is, by its own answers. After a picture the
// terminal is asked for its status, which it answers once it has read
// everything before the question, in order: the bytes written since the last
// answered question are the backlog, wherever it waits (a local terminal's
// queue, or over SSH the sockets and buffers on the way). Pictures are left
// out while the backlog is more than what the link carried in the last 50 ms
// on top of what is on its way (the link's round trip), so that a key is
// answered promptly however slow the link. Until a first answer comes nothing
// is known, and for a moment nothing more is sent; a terminal that
// never answers is asked a few times, no more. A large picture is asked
// about at its breaks too, and handed over only as the answers come, so that
// what waits beyond reach stays within the budget and the rest can be dropped.

#include <chrono>
#include <cstdint>
#include <deque>

class TerminalBacklog {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // Whether to ask a question once `written` bytes are on their way; a
  // question asked while everything before was answered also measures the
  // link's round trip, so `Asked` is told that one apart.
  bool WantsQuestion() const;
  bool AllAnswered(std::uint64_t written) const { return questions_.empty() && read_ == written; }
  // A question went out after `written` bytes (itself included).
  void Asked(std::uint64_t written, Time now, bool measuresRoundTrip);
  // The oldest question was answered.
  void Answered(Time now);
  // Answers that may never come (discarded input): the questions are forgotten.
  void ForgetQuestions() { questions_.clear(); }

  // True once the terminal has answered: only then is its backlog known.
  bool Answers() const { return answered_; }
  std::uint64_t Backlog(std::uint64_t written) const { return written > read_ ? written - read_ : 0; }
  // What the backlog may be before pictures are left out.
  std::uint64_t Budget() const;
  // How far into what was written the terminal may be handed bytes now: the
  // budget beyond what it read, and always up to the first question waiting
  // (else its answer could never come). Anything before a first answer.
  std::uint64_t MostHanded() const;
  bool Behind(std::uint64_t written, Time now) const;

 private:
  struct Question {
    std::uint64_t Position;  // the bytes before the answer means read
    Time AskedAt;
    bool MeasuresRoundTrip;
  };
  struct Reading {
    std::uint64_t Position;
    Time At;
  };
  std::deque<Question> questions_;
  std::deque<Reading> readings_;  // the answered positions of the last moments, oldest first
  std::uint64_t read_ = 0;        // what the terminal is known to have read
  bool answered_ = false;
  std::chrono::nanoseconds roundTrip_{0};  // the shortest of the recent ones
  std::deque<std::chrono::nanoseconds> roundTrips_;
};
