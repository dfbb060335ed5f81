#pragma once
// GNU-style options for the subcommands: "--name value", "--name=value", a
// unique prefix of a long name ("--dur 5" for "--duration"), "-x value",
// "-xvalue", bundled flags ("-qh"), options and operands in any order, and
// "--" before operands that start with a dash. A lone "-" is an operand.
// Mistakes throw UsageFailure with a message naming the option.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_line.h"

struct OptionSpec {
  std::string_view Long;   // without the dashes
  char Short;              // 0 when the option has no short form
  std::string_view Value;  // what the value is called in the help; empty for a flag
  std::string_view Help;   // one line, with the default
};

// Every subcommand takes these two.
inline constexpr OptionSpec HelpOption{"help", 'h', "", "show this help and exit"};
inline constexpr OptionSpec QuietOption{"quiet", 'q', "", "print nothing but errors"};

class ParsedOptions {
 public:
  std::vector<std::string> Operands;

  bool Has(std::string_view longName) const { return values_.contains(longName); }
  // The value given last, when the option was given.
  std::optional<std::string> Value(std::string_view longName) const;
  void Set(std::string_view longName, std::string value) { values_.insert_or_assign(std::string(longName), value); }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

ParsedOptions ParseOptions(const Arguments& arguments, std::span<const OptionSpec> options);
