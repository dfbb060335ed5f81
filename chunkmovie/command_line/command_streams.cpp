/*
 * Writes text to the process's descriptors with no buffer of its own, and turns a message into one
 * printable line for whichever CommandStreams it is given.
 */
#include "chunkmovie/command_line/command_streams.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "lib/visible_text.h"

namespace {

// Writes all of text; a closed or full stream loses it, as nothing better can be done there.
void WriteAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(descriptor, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    // A write may take only part of the text: after 4 of 10 bytes, the next round sends the other
    // 6.
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

class StandardStreams final : public CommandStreams {
 public:
  void Out(std::string_view text) override { WriteAll(STDOUT_FILENO, text); }
  void Err(std::string_view text) override { WriteAll(STDERR_FILENO, text); }
  bool ErrIsTerminal() override { return ::isatty(STDERR_FILENO) == 1; }
  std::size_t ErrColumns() override {
    winsize size{};
    // Some terminals answer with a width of 0, which counts as unknown too.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
  }
};

}  // namespace

// The newline is added after the conversion, which would otherwise show it in caret form.
void WriteMessage(CommandStreams& streams, std::string_view line) { streams.Err(VisibleText(line) + "\n"); }

std::unique_ptr<CommandStreams> MakeStandardStreams() { return std::make_unique<StandardStreams>(); }
