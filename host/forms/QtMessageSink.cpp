/*
 * Routes TMessage boxes into QMessageBox. A message raised on the window thread is shown at once.
 * One from any other thread is posted to the application object's thread and queued there, so
 * those boxes appear one at a time.
 */
#include "host/forms/QtMessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <deque>

namespace {
QMessageBox::Icon QtIcon(TMessageIcon icon) {
  switch (icon) {
    case TMessageIcon::Information:
      return QMessageBox::Information;
    case TMessageIcon::Error:
      return QMessageBox::Critical;
    case TMessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// Boxes queued from other threads, shown one after another on the window thread: one
// arriving while another is on screen waits for it to be dismissed.
void ShowQueuedBox(const TMessage& message) {
  static std::deque<TMessage> waiting;
  static bool showing = false;
  waiting.push_back(message);
  // box.exec() runs a nested event loop that can deliver the next posted message; that message is
  // only appended here, and the outer loop below shows it after the current box closes.
  if (showing) return;
  showing = true;
  while (!waiting.empty()) {
    const TMessage next = waiting.front();
    waiting.pop_front();
    ShowQtMessageBox(next);
  }
  showing = false;
}

}  // namespace

void ShowQtMessageBox(const TMessage& message) {
  QMessageBox box(QtIcon(message.icon), QString::fromStdString(message.caption),
                  QString::fromStdString(message.text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

void InstallQtMessageSink() {
  SetMessageSink([](const TMessage& message) {
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) {
      ShowQtMessageBox(message);
      return;
    }
    QMetaObject::invokeMethod(
        app, [message] { ShowQueuedBox(message); }, Qt::QueuedConnection);
  });
}
