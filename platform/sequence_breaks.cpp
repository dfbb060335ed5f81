#include "platform/sequence_breaks.h"

#include "platform/terminal_sequences.h"

std::vector<std::size_t> SequenceBreaks(std::string_view bytes, std::size_t every) {
  std::vector<std::size_t> breaks;
  std::size_t last = 0;
  bool inString = false;  // after a string's introducer, until its terminator
  for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
    if (bytes[at] != '\x1b') continue;
    const char kind = bytes[at + 1];
    if (inString) {
      inString = kind != StringTerminator[1];
      continue;
    }
    if (kind == '[' && at - last >= every && at > 0) {
      breaks.push_back(at);
      last = at;
    }
    // A device control string (a sixel image), an operating system command
    // or an application program command (a graphics command) holds
    // whatever comes until its terminator.
    if (kind == 'P' || kind == ']' || kind == '_' || kind == 'X' || kind == '^') inString = true;
  }
  return breaks;
}
