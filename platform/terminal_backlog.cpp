#include "platform/terminal_backlog.h"

#include <algorithm>
#include <cstdint>

#include "platform/terminal_answers.h"

namespace {

using namespace std::chrono_literals;

// What may wait for the terminal beyond what is on its way: a key's answer
// comes after it, and within 100 ms with a retrace and a picture of its own.
constexpr std::chrono::nanoseconds QueueTime = 50ms;
// The link's rate is measured over its last moments: a change of speed shows soon.
constexpr std::chrono::nanoseconds RateWindow = 500ms;
// The least budget, for the start and a link measured only at what little was
// sent; the most, so that a fast terminal's queue stays bounded too.
constexpr std::uint64_t LeastBudget = 512;
constexpr std::uint64_t MostBudget = 1 << 20;
// Questions on their way at once: a terminal that never answers gets no more
// than the first few, one that does no more than a large picture's breaks.
constexpr std::size_t MostUnanswered = 32;
constexpr std::size_t MostQuestions = 4096;
// The round trip is the shortest of the last few, each measured on an empty link.
constexpr std::size_t RoundTripsKept = 8;
// How long the first answer is waited for before a terminal is taken never
// to answer: as long as its answers to what it speaks are.
constexpr std::chrono::nanoseconds FirstAnswerWait = AnswerTimeout;

}  // namespace

bool TerminalBacklog::WantsQuestion() const { return questions_.size() < (answered_ ? MostQuestions : MostUnanswered); }

std::uint64_t TerminalBacklog::MostHanded() const {
  if (!answered_) return UINT64_MAX;
  const std::uint64_t budgeted = read_ + Budget();
  return questions_.empty() ? budgeted : std::max(budgeted, questions_.front().Position);
}

void TerminalBacklog::Asked(std::uint64_t written, Time now, bool measuresRoundTrip) {
  if (!WantsQuestion()) return;
  questions_.push_back({written, now, measuresRoundTrip});
}

void TerminalBacklog::Answered(Time now) {
  if (questions_.empty()) return;  // an answer to a forgotten question
  const Question question = questions_.front();
  questions_.pop_front();
  answered_ = true;
  read_ = std::max(read_, question.Position);
  readings_.push_back({read_, now});
  while (readings_.size() > 2 && now - readings_[1].At > RateWindow) readings_.pop_front();
  if (question.MeasuresRoundTrip) {
    roundTrips_.push_back(now - question.AskedAt);
    if (roundTrips_.size() > RoundTripsKept) roundTrips_.pop_front();
    roundTrip_ = *std::min_element(roundTrips_.begin(), roundTrips_.end());
  }
}

bool TerminalBacklog::Behind(std::uint64_t written, Time now) const {
  if (!answered_) return !questions_.empty() && now - questions_.front().AskedAt < FirstAnswerWait;
  return Backlog(written) > Budget();
}

std::uint64_t TerminalBacklog::Budget() const {
  if (readings_.size() < 2) return LeastBudget;
  const Reading& first = readings_.front();
  const Reading& last = readings_.back();
  const double seconds = std::chrono::duration<double>(last.At - first.At).count();
  if (seconds <= 0) return LeastBudget;
  const double rate = static_cast<double>(last.Position - first.Position) / seconds;
  const double carried = rate * std::chrono::duration<double>(QueueTime + roundTrip_).count();
  return static_cast<std::uint64_t>(std::clamp(carried, double{LeastBudget}, double{MostBudget}));
}
