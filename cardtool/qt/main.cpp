// cardbench: the card test tool. Built twice from this file: the full edition with its
// port selector, and with CARDBENCH_PLAIN the plain edition that always opens com1.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <string>
#include <vector>

#include "cardtool/ToolMessageBox.h"
#include "cardtool/qt/rwrf.h"
#include "common/CommandLineReader.h"
#include "host/InstallSettings.h"

int main(int argc, char** argv) {
  // Asked before the toolkit starts: --version needs no display. Every other word is the
  // toolkit's.
  bool version = false;
  const auto ignore = [](const std::string&) {};
  korvel::ReadCommandLine({.options = {{.names = {"--version"}, .set = [&] { version = true; }}},
                           .operand = ignore,
                           .other_option = ignore},
                          std::vector<std::string>(argv, argv + argc));
  if (version) {
#ifdef CARDBENCH_PLAIN
    std::puts("cardbench-plain " KORVEL_VERSION);
#else
    std::puts("cardbench " KORVEL_VERSION);
#endif
    return 0;
  }
  QApplication app(argc, argv);
  SetToolMessageSink([](const TToolMessage& message) {
    QMessageBox::critical(QApplication::activeWindow(), QString::fromStdString(message.caption),
                          QString::fromStdString(message.text));
  });
#ifdef CARDBENCH_PLAIN
  TForm1 form(TToolEdition::Plain);
#else
  TForm1 form(TToolEdition::Full);
#endif
  form.show();
  return app.exec();
}
