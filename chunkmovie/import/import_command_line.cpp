/*
 * Turns settings back into an import command. The words are gathered unquoted and ShellWord is
 * applied to each as the line is joined, so the steps before need not think of the shell.
 */
#include "chunkmovie/import/import_command_line.h"

#include <filesystem>
#include <vector>

namespace {

bool Harmless(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-./%:=,+@").find(c) != std::string_view::npos;
}

// Drops the folder, so clips/party.gif gives party.cmv in the current one; an input without a file
// name gives movie.cmv.
std::string MovieNameFor(const std::string& input) {
  std::filesystem::path name = std::filesystem::path(input).filename();
  if (name.empty() || name == "." || name == "..") name = "movie";
  name.replace_extension(".cmv");
  return name.string();
}

}  // namespace

std::string ShellWord(const std::string& word) {
  // An empty word must be quoted as '' or the shell would lose it.
  bool plain = !word.empty();
  for (char c : word) plain = plain && Harmless(c);
  if (plain) return word;
  std::string quoted = "'";
  // A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // reopens them: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ImportCommandLine(const ImportSettings& settings) {
  std::vector<std::string> words = {"chunkmovie", "import"};
  // An input that starts with a dash would be read as an option.
  for (const std::string& input : settings.Inputs) words.push_back(input.starts_with('-') ? "./" + input : input);
  words.emplace_back("-o");
  words.push_back(MovieNameFor(settings.Inputs.empty() ? std::string() : settings.Inputs[0]));
  for (const std::string& argument : FrameOptionArguments(settings)) words.push_back(argument);
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += ShellWord(word);
  }
  return line;
}
