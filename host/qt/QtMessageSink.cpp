#include "host/qt/QtMessageSink.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QThread>
#include <memory>
#include <utility>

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

// Wakes the window thread for the boxes other threads have posted. It lives on the window
// thread, and a worker posts it a plain event that Qt makes and frees itself: nothing of
// ours passes between the threads but the message, under TPostedMessageBoxes' own lock,
// which ThreadSanitizer sees (Qt's own locking it does not).
class TPostedBoxesWaker : public QObject {
 public:
  explicit TPostedBoxesWaker(std::shared_ptr<TPostedMessageBoxes> posted)
      : QObject(QCoreApplication::instance()), posted_(std::move(posted)) {}

  // Any thread.
  void Wake() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

 protected:
  void customEvent(QEvent*) override { posted_->ShowPosted(); }

 private:
  const std::shared_ptr<TPostedMessageBoxes> posted_;
};

}  // namespace

void ShowQtMessageBox(const TMessage& message) {
  QMessageBox box(QtIcon(message.icon), QString::fromStdString(message.caption),
                  QString::fromStdString(message.text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

void InstallQtMessageSink() {
  auto posted = std::make_shared<TPostedMessageBoxes>(ShowQtMessageBox);
  TPostedBoxesWaker* waker = new TPostedBoxesWaker(posted);  // owned by the application
  SetMessageSink([posted, waker](const TMessage& message) {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      ShowQtMessageBox(message);
      return;
    }
    posted->Post(message);
    waker->Wake();
  });
}
