/*
 * Tests ReadCommandLine and its number readers with a sample syntax whose handlers note each call
 * in a trace, so a case compares the calls made, in order, with the text of any CommandLineError.
 * The cases cover flags, options that take the next word, repeats, operands, words after "--",
 * unknown options, options that end reading, syntaxes with no operand or rest handler, and the
 * form and range checks of RealIn and DecimalIn.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/CommandLineReader.h"

namespace korvel {
namespace {

// A program with a flag, a counted option, a named option with a fault of its own,
// operands, words after "--" and --help; every call is noted in `trace`.
struct SampleProgram {
  // Each handler appends its note and ";", e.g. "flag;count=3;".
  std::string trace;

  // --count converts its value through DecimalIn, so the range error is thrown from inside the
  // handler. --name supplies its own message for a missing value, and --help or -h stops reading
  // after its handler runs.
  CommandSyntax Syntax() {
    const auto note = [this](const std::string& what) { trace += what + ";"; };
    return {.options = {{.names = {"--flag"}, .set = [note] { note("flag"); }},
                        {.names = {"--count"},
                         .take =
                             [note](const std::string& value) {
                               note("count=" +
                                    std::to_string(DecimalIn(value, 1, 9, "--count takes 1 to 9")));
                             }},
                        {.names = {"--name"},
                         .take = [note](const std::string& value) { note("name=" + value); },
                         .no_value = "--name needs a name"},
                        {.names = {"--help", "-h"},
                         .set = [note] { note("help"); },
                         .ends_reading = true}},
            .operand = [note](const std::string& word) { note("operand=" + word); },
            .after_dashes =
                [note](const std::vector<std::string>& words) {
                  // All remaining words arrive in one call, each in brackets, so an empty rest
                  // shows as "rest=".
                  std::string joined;
                  for (const std::string& word : words) joined += "[" + word + "]";
                  note("rest=" + joined);
                }};
  }

  // The trace of reading `words`, then the fault's text after " ! " when one was thrown.
  std::string Read(const std::vector<std::string>& words) {
    // The program name comes first, as in argv, and is not read as an operand: no words gives an
    // empty trace.
    std::vector<std::string> arguments = {"program"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    // A fault keeps the notes made before it, e.g. "flag; ! unknown option --bogus".
    try {
      ReadCommandLine(Syntax(), arguments);
    } catch (const CommandLineError& error) {
      trace += std::string(" ! ") + error.what();
    }
    return trace;
  }
};

// The cases show several rules: a value option takes the next word even when it looks like an
// option; --flag=1 is not split; a lone "-" is an operand; --help stops before later faults but
// not earlier ones.
TEST(CommandLineReaderTest, ReadsWordsInOrderAndNamesEachFault) {
  struct Case {
    std::vector<std::string> words;
    std::string trace;
  };
  const Case cases[] = {
      {{}, ""},
      {{"--flag", "--count", "3", "--name", "x"}, "flag;count=3;name=x;"},
      {{"--count", "2", "--count", "3"}, "count=2;count=3;"},
      {{"--name", "--flag"}, "name=--flag;"},
      {{"--name", ""}, "name=;"},
      {{"file", "-", "-x"}, "operand=file;operand=-;operand=-x;"},
      {{"--flag", "--", "--count", "x"}, "flag;rest=[--count][x];"},
      {{"--"}, "rest=;"},
      {{"--bogus"}, " ! unknown option --bogus"},
      {{"--flag", "--bogus", "--flag"}, "flag; ! unknown option --bogus"},
      {{"--flag=1"}, " ! unknown option --flag=1"},
      {{"--count"}, " ! --count needs a value"},
      {{"--name"}, " ! --name needs a name"},
      {{"--count", "0"}, " ! --count takes 1 to 9"},
      {{"--count", "10"}, " ! --count takes 1 to 9"},
      {{"--count", " 3"}, " ! --count takes 1 to 9"},
      {{"--count", "3x"}, " ! --count takes 1 to 9"},
      {{"--help", "--bogus", "--count"}, "help;"},
      {{"--flag", "-h", "extra"}, "flag;help;"},
      {{"--bogus", "--help"}, " ! unknown option --bogus"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += word + " ";
    // The joined words label a failing case.
    EXPECT_EQ(SampleProgram().Read(c.words), c.trace) << line;
  }
}

// Without operand and after_dashes handlers, a plain word, "--", an unknown option and "-" all
// fail as unknown options, and --flag has already run by then.
TEST(CommandLineReaderTest, WithoutHandlersOperandsDashesAndUnknownOptionsAreRefused) {
  bool flag = false;
  const CommandSyntax syntax = {.options = {{.names = {"--flag"}, .set = [&] { flag = true; }}}};
  for (const std::string word : {"word", "--", "--other", "-"}) {
    try {
      ReadCommandLine(syntax, {"program", "--flag", word});
      ADD_FAILURE() << word << " was taken";
    } catch (const CommandLineError& error) {
      EXPECT_EQ(error.what(), "unknown option " + word);
    }
  }
  EXPECT_TRUE(flag);
}

// other_option receives options missing from the table; the x after --dir goes to the operand
// handler, and "--" is handed on when no after_dashes is set.
TEST(CommandLineReaderTest, OptionsThatAreNotInTheTableCanBeHandedOn) {
  std::vector<std::string> handed_on;
  std::string mode;
  const auto hand_on = [&](const std::string& word) { handed_on.push_back(word); };
  ReadCommandLine(
      {.options = {{.names = {"--mode"}, .take = [&](const std::string& value) { mode = value; }}},
       .operand = hand_on,
       .other_option = hand_on},
      {"program", "--dir", "x", "--mode", "2", "--headless", "--"});
  EXPECT_EQ(mode, "2");
  EXPECT_EQ(handed_on, (std::vector<std::string>{"--dir", "x", "--headless", "--"}));
}

// RealIn takes decimal and exponent forms within [0.001, 10], bounds included, and refuses spaces,
// signs, suffixes, nan, inf and hex. DecimalIn takes a minus sign and leading zeros, but not
// fractions, exponents or spaces.
TEST(CommandLineReaderTest, NumbersAreReadWholeAndWithinTheirRange) {
  const std::pair<const char*, double> accepted[] = {
      {"2", 2}, {"0.5", 0.5}, {"1e1", 10}, {"10", 10}, {"0.001", 0.001}};
  for (const auto& [text, value] : accepted) EXPECT_EQ(RealIn(text, 0.001, 10, ""), value) << text;
  for (const char* text : {"0", "10.5", "", " 1", "+1", "1 ", "1s", "nan", "inf", "-1", "0x10"})
    EXPECT_THROW(RealIn(text, 0.001, 10, ""), CommandLineError) << text;

  EXPECT_EQ(DecimalIn("-5", -9, 9, ""), -5);
  EXPECT_EQ(DecimalIn("09", -9, 9, ""), 9);
  for (const char* text : {"-10", "1.5", "1e1", " 1", "", "2147483648"})
    EXPECT_THROW(DecimalIn(text, -9, 9, ""), CommandLineError) << text;
}

}  // namespace
}  // namespace korvel
