// Reading a program's command line from a table of its options. Every program of the
// system reads its arguments through this one reader; each keeps its own usage text, its
// messages and its exit statuses, and decides what follows from the options it was given.
//
// The reader takes the words in order. A word that names an option of the table is that
// option; an option with a value takes the next word, whatever it holds ("--dir --help"
// names the folder "--help"). "--" hands every word after it to `after_dashes` when the
// syntax has one. Any other word that begins with "--" is an option the table lacks; any
// other word at all is an operand. Functions of the table run on the reading thread, in the
// order of the words; none is kept after ReadCommandLine returns.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel {

// A fault in a command line; what() is the program's own text for it.
class CommandLineError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Every member of the two tables below has an initializer, so that a table names only the
// members it sets.

// One option of a program: a flag (`set`) or an option with a value (`take`), never both.
struct CommandOption {
  std::vector<std::string> names{};  // every spelling: {"--help", "-h"}
  std::function<void()> set{};
  // Called with the word after the option; it may refuse the value with CommandLineError.
  std::function<void(const std::string& value)> take{};
  std::string no_value{};  // the fault when no word follows; empty: "NAME needs a value"
  // --help and --version: the words after it are not read, so they cannot refuse it.
  bool ends_reading = false;
};

struct CommandSyntax {
  std::vector<CommandOption> options{};
  // Each operand; unset: an operand is refused as an unknown option.
  std::function<void(const std::string& word)> operand{};
  // Each word beginning with "--" that the table lacks; unset: refused as an unknown option.
  std::function<void(const std::string& word)> other_option{};
  // The words after "--"; unset: "--" is an operand.
  std::function<void(const std::vector<std::string>& words)> after_dashes{};
};

// Reads `arguments` (UTF-8, the program's name first and skipped, as
// korvel::platform::ProgramArguments gives them) against `syntax`. Throws CommandLineError
// for an unknown option ("unknown option WORD"), a missing value (the option's `no_value`)
// and whatever the table's functions throw; the words before the fault have been read.
void ReadCommandLine(const CommandSyntax& syntax, const std::vector<std::string>& arguments);

// `value` as a decimal integer (common/Numbers.h) from `low` to `high`; throws
// CommandLineError(fault) for any other text.
int32_t DecimalIn(const std::string& value, int32_t low, int32_t high, const std::string& fault);

// `value` as a decimal real number ("2", "0.5", "1e6") from `low` to `high`; throws
// CommandLineError(fault) for any other text, blanks and a leading "+" included.
double RealIn(const std::string& value, double low, double high, const std::string& fault);

}  // namespace korvel
