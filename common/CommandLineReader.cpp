/*
 * Walks the words once, matching each against the option table and passing it to the option's flag
 * or value taker, to the after-dashes handler, or to the operand and unknown-option handlers. An
 * unset handler becomes a CommandLineError. DecimalIn and RealIn check one value against an
 * inclusive range.
 */
#include "common/CommandLineReader.h"

#include <algorithm>
#include <optional>

#include "common/Numbers.h"

namespace korvel {

namespace {

// Linear search over every spelling of every option; the first option that lists the word wins, so
// a spelling given twice goes to the earlier entry.
const CommandOption* OptionNamed(const CommandSyntax& syntax, const std::string& word) {
  for (const CommandOption& option : syntax.options) {
    if (std::find(option.names.begin(), option.names.end(), word) != option.names.end())
      return &option;
  }
  return nullptr;
}

void Refuse(const std::function<void(const std::string&)>& handler, const std::string& word) {
  if (!handler) throw CommandLineError("unknown option " + word);
  handler(word);
}

}  // namespace

void ReadCommandLine(const CommandSyntax& syntax, const std::vector<std::string>& arguments) {
  const size_t count = arguments.size();
  for (size_t i = 1; i < count; ++i) {
    const std::string& word = arguments[i];
    if (const CommandOption* option = OptionNamed(syntax, word)) {
      if (option->take) {
        // With arguments {prog, --dir}, count is 2 and i is 1, so i + 1 == count and the option's
        // fault is thrown before any value is taken.
        if (i + 1 == count)
          throw CommandLineError(option->no_value.empty() ? word + " needs a value"
                                                          : option->no_value);
        option->take(arguments[++i]);
      } else {
        option->set();
      }
      // Stops before the later words are read, so a flag such as --help still works when an
      // unknown word follows it.
      if (option->ends_reading) return;
    } else if (word == "--" && syntax.after_dashes) {
      syntax.after_dashes(std::vector<std::string>(arguments.begin() + i + 1, arguments.end()));
      return;
    } else if (word.starts_with("--") && word != "--") {
      Refuse(syntax.other_option, word);
    } else {
      Refuse(syntax.operand, word);
    }
  }
}

int32_t DecimalIn(const std::string& value, int32_t low, int32_t high, const std::string& fault) {
  const std::optional<int32_t> number = ParseDecimal(value);
  if (!number || *number < low || *number > high) throw CommandLineError(fault);
  return *number;
}

double RealIn(const std::string& value, double low, double high, const std::string& fault) {
  const std::optional<double> number = ParseReal(value);
  // Written so that a NaN fails both comparisons and is refused.
  if (!number || !(*number >= low && *number <= high)) throw CommandLineError(fault);
  return *number;
}

}  // namespace korvel
