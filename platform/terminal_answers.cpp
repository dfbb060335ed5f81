#include "platform/terminal_answers.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

namespace {

std::vector<int> Numbers(std::string_view text) {
  std::vector<int> numbers;
  while (!text.empty()) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    numbers.push_back(result.ec == std::errc{} ? value : -1);
    const std::size_t next = text.find(';');
    if (next == std::string_view::npos) break;
    text.remove_prefix(next + 1);
  }
  return numbers;
}

}  // namespace

void AnswerReader::Feed(std::string_view bytes) {
  pending_.append(bytes);
  Take();
}

void AnswerReader::GiveUpPart() {
  if (pending_.empty()) return;
  Typed({pending_ == "\x1b" ? Key::Escape : Key::Other});
  pending_.clear();
}

void AnswerReader::Typed(KeyPress key) {
  keyTyped_ = true;
  // A key held down fills the queue faster than a program may read it; what it cannot keep is dropped.
  constexpr std::size_t MostKeys = 64;
  if (keys_.size() < MostKeys) keys_.push_back(key);
}

KeyPress AnswerReader::TakeKey() {
  if (keys_.empty()) return {};
  const KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

// Splits off every whole escape sequence; a begun one stays pending.
void AnswerReader::Take() {
  std::size_t at = 0;
  while (at < pending_.size()) {
    if (pending_[at] != '\x1b') {
      Typed(TextKey(pending_[at]));
      ++at;
      continue;
    }
    if (at + 1 >= pending_.size()) break;
    const char kind = pending_[at + 1];
    std::size_t end = std::string::npos;
    if (kind == '_') {  // APC ... ST
      const std::size_t stop = pending_.find("\x1b\\", at + 2);
      if (stop != std::string::npos) end = stop + 2;
    } else if (kind == '[') {  // CSI parameters, then a final byte
      for (std::size_t i = at + 2; i < pending_.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(pending_[i]);
        if (c >= 0x40 && c <= 0x7E) {
          end = i + 1;
          break;
        }
        if (c < 0x20 || c > 0x3F) {  // not a CSI: typed
          end = i;
          Typed({Key::Other});
          break;
        }
      }
    } else if (kind == '\x1b') {  // the Escape key, then whatever follows it
      Typed({Key::Escape});
      ++at;
      continue;
    } else {  // Escape followed by a key (Alt+key): typed
      Typed(TextKey(kind));
      at += 2;
      continue;
    }
    if (end == std::string::npos) break;
    Understand(std::string_view(pending_).substr(at, end - at));
    at = end;
  }
  pending_.erase(0, at);
}

void AnswerReader::Understand(std::string_view sequence) {
  if (sequence.size() >= 4 && sequence[1] == '_') {
    const std::string_view body = sequence.substr(2, sequence.size() - 4);
    if (body.starts_with("Gi=31") && body.find(";OK") != std::string_view::npos) answers_.Kitty = true;
    return;
  }
  const char final = sequence.back();
  std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  if (final == 'c' && parameters.starts_with('?')) {
    answers_.Attributes = true;
    for (int attribute : Numbers(parameters.substr(1))) {
      if (attribute == 4) answers_.Sixel = true;
    }
  } else if (final == 't') {
    const std::vector<int> numbers = Numbers(parameters);
    if (numbers.size() == 3 && numbers[0] == 6 && numbers[1] > 0 && numbers[2] > 0) {
      answers_.CellHeight = numbers[1];
      answers_.CellWidth = numbers[2];
    }
  } else if (final == 'S' && parameters.starts_with('?')) {
    // A graphics attribute: item, status (0 when read), value. An error
    // status has no value; it is an answer all the same.
    const std::vector<int> numbers = Numbers(parameters.substr(1));
    if (numbers.size() == 4 && numbers[0] == 2 && numbers[1] == 0 && numbers[2] > 0 && numbers[3] > 0) {
      answers_.SixelWidth = numbers[2];
      answers_.SixelHeight = numbers[3];
    }
  } else if (final == 'n' && (parameters == "0" || parameters == "3")) {
    ++statusReports_;  // "ready" or "malfunction": either way, all before the question was read
  } else if (parameters.empty() && final >= 'A' && final <= 'D') {
    constexpr Key Arrows[] = {Key::Up, Key::Down, Key::Right, Key::Left};
    Typed({Arrows[final - 'A']});
  } else {
    Typed({Key::Other});  // a key that sends a sequence (a function key, a modified arrow)
  }
}

void AskTerminal(int inputFd, int outputFd, AnswerReader& reader) {
  std::string_view questions = TerminalQuestions;
  while (!questions.empty()) {
    const ssize_t put = ::write(outputFd, questions.data(), questions.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    questions.remove_prefix(static_cast<std::size_t>(put));
  }
  const auto deadline = std::chrono::steady_clock::now() + AnswerTimeout;
  while (!reader.Answers().Attributes) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd ready{inputFd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()) + 1);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 || (ready.revents & POLLIN) == 0) return;
    char bytes[256];
    const ssize_t got = ::read(inputFd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    reader.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
  }
}
