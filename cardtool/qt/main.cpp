// cardbench: the card test tool. Built twice from this file: the full edition with its
// port selector, and with CARDBENCH_PLAIN the plain edition that always opens com1.
#include <QApplication>
#include <QMessageBox>

#include "cardtool/ToolMessageBox.h"
#include "cardtool/qt/rwrf.h"

int main(int argc, char** argv) {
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
