/*
 * Splits a command line into option values and operands in one pass from left to right. Each
 * option is looked up in the subcommand's table, which decides whether it takes a value, and is
 * stored under its full long name however it was written. A lookup either finds an entry or
 * throws, so its result is used unchecked.
 */
#include "chunkmovie/command_line/option_parser.h"

#include "chunkmovie/command_line/command_failure.h"

namespace {

const OptionSpec* FindLong(std::span<const OptionSpec> options, std::string_view name) {
  std::vector<const OptionSpec*> matches;
  for (const OptionSpec& option : options) {
    // An exact name wins at once, even when it is also the start of a longer one; other matches
    // are collected so that an ambiguous prefix can list them all.
    if (option.Long == name) return &option;
    if (option.Long.starts_with(name)) matches.push_back(&option);
  }
  if (matches.empty()) throw UsageFailure("unknown option '--" + std::string(name) + "'");
  if (matches.size() > 1) {
    std::string candidates;
    for (const OptionSpec* option : matches) {
      candidates += (candidates.empty() ? "--" : ", --") + std::string(option->Long);
    }
    throw UsageFailure("option '--" + std::string(name) + "' is ambiguous (" + candidates + ")");
  }
  return matches.front();
}

const OptionSpec& FindShort(std::span<const OptionSpec> options, char name) {
  for (const OptionSpec& option : options) {
    // Options without a short form hold 0 here, so a zero byte in the argument must not match
    // them.
    if (option.Short == name && name != 0) return option;
  }
  throw UsageFailure("unknown option '-" + std::string(1, name) + "'");
}

[[noreturn]] void MissingValue(const OptionSpec& option) {
  throw UsageFailure("option '--" + std::string(option.Long) + "' needs a value (" + std::string(option.Value) + ")");
}

}  // namespace

std::optional<std::string> ParsedOptions::Value(std::string_view longName) const {
  const auto found = values_.find(longName);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

ParsedOptions ParseOptions(const Arguments& arguments, std::span<const OptionSpec> options) {
  ParsedOptions parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool more = i + 1 < arguments.size();
    // Must come before the test for a leading "--", which would take this for an option with an
    // empty name.
    if (argument == "--") {
      parsed.Operands.insert(parsed.Operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                             arguments.end());
      break;
    }
    if (argument.starts_with("--")) {
      const std::size_t equals = argument.find('=');
      const std::string_view name =
          std::string_view(argument).substr(2, equals == std::string::npos ? argument.npos : equals - 2);
      // For "--dur=5" the equals sign is at 5, so the name is the 3 characters from 2, "dur".
      const OptionSpec& option = *FindLong(options, name);
      if (option.Value.empty()) {
        if (equals != std::string::npos) {
          throw UsageFailure("option '--" + std::string(option.Long) + "' takes no value");
        }
        parsed.Set(option.Long, "");
      } else if (equals != std::string::npos) {
        parsed.Set(option.Long, argument.substr(equals + 1));
      } else {
        if (!more) MissingValue(option);
        // The next argument is taken whatever it looks like, even with a leading dash, and the
        // index moves past it so that it is not read again as an option or operand.
        parsed.Set(option.Long, arguments[++i]);
      }
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-') {
      // A bundle of short flags; the first one that takes a value takes the rest or the next argument.
      for (std::size_t at = 1; at < argument.size(); ++at) {
        const OptionSpec& option = FindShort(options, argument[at]);
        if (option.Value.empty()) {
          parsed.Set(option.Long, "");
          continue;
        }
        if (at + 1 < argument.size()) {
          parsed.Set(option.Long, argument.substr(at + 1));
        } else {
          if (!more) MissingValue(option);
          parsed.Set(option.Long, arguments[++i]);
        }
        // The value has used up the rest of the bundle, so no further letters are read as flags.
        break;
      }
      continue;
    }
    parsed.Operands.push_back(argument);
  }
  return parsed;
}
