/*
 * Joins alternatives into a phrase and writes one-line notes to standard error.
 */
#include "platform/setting_note.h"

#include <unistd.h>

std::string NamesInWords(const std::vector<std::string_view>& names) {
  std::string words;
  std::size_t left = names.size();
  for (const std::string_view name : names) {
    words += name;
    // From here left counts the names still to come: 2 gives a comma, 1 the "or".
    --left;
    if (left > 1) words += ", ";
    if (left == 1) words += " or ";
  }
  return words;
}

void WriteSettingNote(std::string_view line) {
  const std::string text = std::string(line) + "\n";
  const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());  // a lost note stops nothing
  (void)ignored;
}
