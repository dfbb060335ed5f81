#pragma once
// The import command that makes a movie of the given settings, as one line
// a shell reads back into the same words: each word quoted where it holds
// anything but letters, digits and a few harmless marks.

#include <string>

#include "chunkmovie/import/import_settings.h"

// The output is named after the first input, its extension made .cmv.
std::string ImportCommandLine(const ImportSettings& settings);

// One word for a POSIX shell.
std::string ShellWord(const std::string& word);
