#include "host/qt/QtMessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <memory>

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

}  // namespace

void ShowQtMessageBox(const TMessage& message) {
  QMessageBox box(QtIcon(message.icon), QString::fromStdString(message.caption),
                  QString::fromStdString(message.text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

void InstallQtMessageSink() {
  auto posted = std::make_shared<TPostedMessageBoxes>(ShowQtMessageBox);
  SetMessageSink([posted](const TMessage& message) {
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) {
      ShowQtMessageBox(message);
      return;
    }
    posted->Post(message);
    QMetaObject::invokeMethod(
        app, [posted] { posted->ShowPosted(); }, Qt::QueuedConnection);
  });
}
