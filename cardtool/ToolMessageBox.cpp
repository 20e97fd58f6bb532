#include "cardtool/ToolMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace {

TToolMessageSink& Sink() {
  static TToolMessageSink sink;
  return sink;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void ShowToolError(const std::exception& error) {
  TToolMessage message{error.what(), QCoreApplication::applicationName().toStdString()};
  if (!message.text.empty() && !EndsWith(message.text, ".") && !EndsWith(message.text, "。"))
    message.text += ".";
  if (Sink()) {
    Sink()(message);
    return;
  }
  QMessageBox::critical(QApplication::activeWindow(), QString::fromStdString(message.caption),
                        QString::fromStdString(message.text));
}

TToolMessageSink SetToolMessageSink(TToolMessageSink sink) {
  return std::exchange(Sink(), std::move(sink));
}
