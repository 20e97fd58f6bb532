// pmsclient: plays the hotel PMS for one request to the interface server.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "common/CommandLineReader.h"
#include "host/InstallSettings.h"
#include "tools/pmsclient/PmsExchange.h"
#include "tools/pmsclient/PmsRequest.h"

namespace {

constexpr char kUsage[] =
    "usage: pmsclient [--host H] [--port P] [--timeout S] FILE|-\n"
    "       pmsclient [--host H] [--port P] [--timeout S] issue --building B --floor F\n"
    "                 --room R --checkin 'DATE TIME' --checkout 'DATE TIME' [--copy C]\n"
    "                 [--guest NAME] [--register ID]\n"
    "       pmsclient [--host H] [--port P] [--timeout S] read|erase\n"
    "       pmsclient --version\n"
    "Sends one request (the text of FILE, of standard input for -, or the one the shortcut\n"
    "builds) followed by a NUL byte, and prints the reply text.\n"
    "  --host H      server address (default 127.0.0.1)\n"
    "  --port P      server port (default 8886)\n"
    "  --timeout S   seconds allowed for the whole exchange (default 10)\n"
    "  issue         IssueCard; --checkin and --checkout are split at their first blank\n"
    "                into the date and time elements ('2008-03-15 14:30:00'; ' 14:00:00'\n"
    "                leaves the date empty); --copy defaults to 0\n"
    "  read, erase   ReadCard, EraseCard\n"
    "Exit status: 0 a reply was printed, 1 no connection, an input/output error or the\n"
    "time-out, 2 a usage error, 3 the server closed the connection without a reply.\n";

enum class Asked { kExchange, kHelp, kVersion };

struct Arguments {
  Asked asked = Asked::kExchange;
  std::string host = "127.0.0.1", port = "8886";
  double timeout = 10;
  // Takes the single operand, which decides between sending a file and building a request through
  // a shortcut.
  std::string what;  // FILE, -, issue, read or erase
  // Keys are the field option names without "--", such as "checkin".
  std::map<std::string, std::string> fields;
};

// The options, read into `a`. A fault carries no text of its own: the usage text says
// what is wrong.
korvel::CommandSyntax Syntax(Arguments& a) {
  const auto text = [](std::string& value) {
    return [&value](const std::string& given) { value = given; };
  };
  korvel::CommandSyntax syntax = {
      .options = {{.names = {"--help", "-h"},
                   .set = [&a] { a.asked = Asked::kHelp; },
                   .ends_reading = true},
                  {.names = {"--version"},
                   .set = [&a] { a.asked = Asked::kVersion; },
                   .ends_reading = true},
                  {.names = {"--host"}, .take = text(a.host)},
                  {.names = {"--port"}, .take = text(a.port)},
                  {.names = {"--timeout"},
                   .take =
                       [&a](const std::string& given) {
                         // The range runs from the smallest positive double upward, so 0 and
                         // negative time-outs are refused.
                         a.timeout =
                             korvel::RealIn(given, std::numeric_limits<double>::denorm_min(),
                                            std::numeric_limits<double>::infinity(), "");
                       }}},
      .operand = [&a](const std::string& word) {
        // Only one operand is allowed; a second one becomes a usage error.
        if (!a.what.empty()) throw korvel::CommandLineError("");
        a.what = word;
      }};
  // Each field name is a string literal, so the captured pointer stays valid for as long as the
  // syntax is used.
  for (const char* field :
       {"building", "floor", "room", "checkin", "checkout", "copy", "guest", "register"}) {
    syntax.options.push_back(
        {.names = {std::string("--") + field},
         .take = [&a, field](const std::string& given) { a.fields[field] = given; }});
  }
  return syntax;
}

// These values are the exit statuses the usage text lists.
constexpr int kReplyPrinted = 0;
constexpr int kExchangeFailed = 1;
constexpr int kUsageError = 2;
constexpr int kClosedWithoutReply = 3;

int Usage() {
  std::fputs(kUsage, stderr);
  return kUsageError;
}

// The text is split at its first blank: "ab cd ef" gives date "ab" and time "cd ef". Text with no
// blank becomes the date with an empty time, and a leading blank leaves the date empty.
void SplitDateTime(const std::string& text, std::string& date, std::string& time) {
  const size_t blank = text.find(' ');
  date = text.substr(0, blank);
  time = blank == std::string::npos ? "" : text.substr(blank + 1);
}

// The request the command line asks for; false on a usage error.
bool BuildRequest(const std::string& what, std::map<std::string, std::string>& fields,
                  std::string& request) {
  if (what == "read" || what == "erase") {
    request = PlainRequest(what == "read" ? "ReadCard" : "EraseCard");
    // read and erase take no field options; any field makes this a usage error.
    return fields.empty();
  }
  if (what == "issue") {
    IssueCardFields issue;
    // Only these five fields are required; the rest fall back to defaults.
    for (const char* required : {"building", "floor", "room", "checkin", "checkout"}) {
      if (!fields.count(required)) return false;
    }
    issue.building = fields["building"];
    issue.floor = fields["floor"];
    issue.room = fields["room"];
    SplitDateTime(fields["checkin"], issue.checkin_date, issue.checkin_time);
    SplitDateTime(fields["checkout"], issue.checkout_date, issue.checkout_time);
    if (fields.count("copy")) issue.copy = fields["copy"];
    // operator[] inserts an empty string for a missing guest or register, so those go out empty.
    // This is why `fields` is not const.
    issue.guest = fields["guest"];
    issue.register_id = fields["register"];
    request = IssueCardRequest(issue);
    return true;
  }
  // A file or "-" takes no field options either.
  if (!fields.empty()) return false;
  if (what == "-") {
    request.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  // Binary mode passes the file's bytes through unchanged.
  std::ifstream in(what, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pmsclient: cannot read %s\n", what.c_str());
    return false;
  }
  request.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments a;
  try {
    korvel::ReadCommandLine(Syntax(a), std::vector<std::string>(argv, argv + argc));
  } catch (const korvel::CommandLineError&) {
    return Usage();
  }
  if (a.asked == Asked::kHelp) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (a.asked == Asked::kVersion) {
    std::puts("pmsclient " KORVEL_VERSION);
    return 0;
  }
  std::string request;
  // A missing operand or a request that cannot be built prints the usage and exits with 2.
  if (a.what.empty() || !BuildRequest(a.what, a.fields, request)) return Usage();

  std::string reply, error;
  switch (Exchange(a.host, a.port, request, a.timeout, reply, error)) {
    case ExchangeResult::kReply:
      // fwrite uses the reply's size, and a newline is added after the reply text.
      std::fwrite(reply.data(), 1, reply.size(), stdout);
      std::fputc('\n', stdout);
      return kReplyPrinted;
    case ExchangeResult::kClosed:
      std::fprintf(stderr, "pmsclient: the server closed the connection without a reply\n");
      return kClosedWithoutReply;
    case ExchangeResult::kFailed:
      std::fprintf(stderr, "pmsclient: %s\n", error.c_str());
      return kExchangeFailed;
  }
  // Reached only if the result holds a value outside its three enumerators.
  return kExchangeFailed;
}
