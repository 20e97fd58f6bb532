/*
 * Builds the door-lock test dialog in Qt with every widget at fixed coordinates. Each button is
 * wired through Guarded, so an exception in a click is shown instead of leaving the handler. The
 * port, beep, read and erase clicks each hold DoorlockGuard for a single device call. The write
 * click gathers the typed room and period into a TCardIssue and passes it to IssueGuestCard with
 * the injected clock. FormCreate fills the period fields from that clock once, at construction.
 */
#include "doorlock/forms/DoorlockTestFormUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <string>
#include <utility>

#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/CardIssue.h"
#include "host/ErrorBox.h"
#include "host/forms/FormStyle.h"

namespace {

constexpr char kGuestName[] = "Test";
constexpr char kDateTimeFormat[] = "yyyy-mm-dd hh:nn:ss";

// Shared by labels, edits, buttons and the check box, since each has setText and setGeometry. The
// parent owns the widget and deletes it with the dialog.
template <class Widget>
Widget* Make(QWidget* parent, const char* name, const char* text, int left, int top, int width,
             int height) {
  auto* widget = new Widget(parent);
  widget->setObjectName(name);
  widget->setText(QString::fromUtf8(text));
  widget->setGeometry(left, top, width, height);
  return widget;
}

// The dialog has no default button: Enter in an edit presses nothing.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, int left, int top) {
  auto* button = Make<QPushButton>(parent, name, caption, left, top, 75, 25);
  button->setAutoDefault(false);
  return button;
}

QLineEdit* Edit(QWidget* parent, const char* name, const char* text, int left, int top, int width) {
  return Make<QLineEdit>(parent, name, text, left, top, width, 21);
}

QLabel* Label(QWidget* parent, const char* name, const char* caption, int left, int top,
              int width) {
  return Make<QLabel>(parent, name, caption, left, top, width, 13);
}

// toStdString gives the text as UTF-8.
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

TDoorlockTestForm::TDoorlockTestForm(TClock now, QWidget* parent)
    : QDialog(parent), now_(std::move(now)) {
  setObjectName("DoorlockTestForm");
  // Fixes the client size; every widget below is placed at absolute coordinates inside it.
  SetFixedDialog(this, 599, 394);
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  setFont(font);
  setWindowTitle(QString::fromUtf8("测试"));

  OpenPortBtn = Button(this, "OpenPortBtn", "打开串口", 144, 24);
  beepBtn = Button(this, "beepBtn", "Beep", 280, 24);
  ClosePortBtn = Button(this, "ClosePortBtn", "关闭串口", 424, 24);
  Label2 = Label(this, "Label2", "楼号:", 104, 152, 27);
  RoomBuildingCodeTxt = Edit(this, "RoomBuildingCodeTxt", "00", 160, 152, 71);
  Label3 = Label(this, "Label3", "楼层:", 248, 152, 27);
  RoomFloorCodeTxt = Edit(this, "RoomFloorCodeTxt", "01", 280, 152, 71);
  Label4 = Label(this, "Label4", "房号:", 392, 152, 27);
  RoomNoTxt = Edit(this, "RoomNoTxt", "01", 424, 152, 71);
  Label7 = Label(this, "Label7", "起始时间：", 96, 200, 60);
  CheckInDateTimeTxt = Edit(this, "CheckInDateTimeTxt", "", 160, 200, 121);
  Label8 = Label(this, "Label8", "到", 304, 200, 12);
  CheckOutDateTimeTxt = Edit(this, "CheckOutDateTimeTxt", "", 336, 200, 121);
  WriteCardBtn = Button(this, "WriteCardBtn", "写卡", 424, 248);
  IsCopyCheckBox = Make<QCheckBox>(this, "IsCopyCheckBox", "复制", 320, 256, 57, 17);
  Label1 = Label(this, "Label1", "卡号", 104, 312, 24);
  CardNoTxt = Edit(this, "CardNoTxt", "", 160, 304, 121);
  ReadCardBtn = Button(this, "ReadCardBtn", "读卡", 320, 304);
  EraseCardBtn = Button(this, "EraseCardBtn", "销卡", 424, 304);

  QWidget* const tab_order[] = {
      OpenPortBtn,         ClosePortBtn, CardNoTxt,     RoomNoTxt,    RoomFloorCodeTxt,
      RoomBuildingCodeTxt, ReadCardBtn,  WriteCardBtn,  EraseCardBtn, CheckInDateTimeTxt,
      CheckOutDateTimeTxt, beepBtn,      IsCopyCheckBox};
  // Chains focus in the list's order. Each call links a widget to the next one, so the 13 entries
  // give 12 links, starting at OpenPortBtn.
  for (size_t i = 1; i < std::size(tab_order); ++i) setTabOrder(tab_order[i - 1], tab_order[i]);

  // Guarded ends only the click that throws, such as a date text that does not parse or a room
  // code the device refuses, and reports the error.
  connect(OpenPortBtn, &QPushButton::clicked, this, Guarded([this] { OpenPortBtnClick(); }));
  connect(beepBtn, &QPushButton::clicked, this, Guarded([this] { beepBtnClick(); }));
  connect(ClosePortBtn, &QPushButton::clicked, this, Guarded([this] { ClosePortBtnClick(); }));
  connect(ReadCardBtn, &QPushButton::clicked, this, Guarded([this] { ReadCardBtnClick(); }));
  connect(EraseCardBtn, &QPushButton::clicked, this, Guarded([this] { EraseCardBtnClick(); }));
  connect(WriteCardBtn, &QPushButton::clicked, this, Guarded([this] { WriteCardBtnClick(); }));
  // Runs last, once the edits it fills exist.
  FormCreate();
}

void TDoorlockTestForm::FormCreate() {
  // One clock reading serves both fields. The start is one hour back (1.0/24 of a day) and the end
  // two days ahead. Example: now at 12:00 gives a start of 11:00 the same day and an end of 12:00
  // two days later.
  const TDateTime now = now_();
  CheckInDateTimeTxt->setText(
      QString::fromStdString(korvel::FormatDateTime(kDateTimeFormat, now - 1.0 / 24)));
  CheckOutDateTimeTxt->setText(
      QString::fromStdString(korvel::FormatDateTime(kDateTimeFormat, now + 2)));
}

// The dialog opens only while a device is set; the guard's test keeps a button safe
// should the host clear Doorlock while the dialog is open. Results are not shown: a
// port that does not open is reported by the device itself.
void TDoorlockTestForm::OpenPortBtnClick() {
  DoorlockGuard device;
  if (device) device->OpenPort();
}

void TDoorlockTestForm::ClosePortBtnClick() {
  DoorlockGuard device;
  if (device) device->ClosePort();
}

void TDoorlockTestForm::beepBtnClick() {
  DoorlockGuard device;
  if (device) device->Beep();
}

void TDoorlockTestForm::ReadCardBtnClick() {
  // Starts at 0, so when no device is set the box shows 0, while a failed read sets -1.
  int64_t card_no = 0;
  {
    // The guard is released at the end of this block, before the widget is updated.
    DoorlockGuard device;
    if (device) device->ReadCard(card_no);
  }
  // Shown whatever the result: -1 after a failed read.
  CardNoTxt->setText(QString::number(card_no));
}

void TDoorlockTestForm::EraseCardBtnClick() {
  DoorlockGuard device;
  if (device) device->EraseCard();
}

void TDoorlockTestForm::WriteCardBtnClick() {
  TCardIssue issue;
  issue.BuildingCode = Text(RoomBuildingCodeTxt);
  issue.FloorCode = Text(RoomFloorCodeTxt);
  issue.RoomCode = Text(RoomNoTxt);
  // The registration id stays as TCardIssue leaves it; only the guest name is fixed.
  issue.GuestName = kGuestName;
  // Both texts are read before anything is touched: a text that does not read stops
  // the write here. The typed times go on the card as they stand; DelayMinutes applies
  // only where the start is taken from the clock.
  issue.CheckIn = korvel::StrToDateTime(Text(CheckInDateTimeTxt));
  issue.CheckOut = korvel::StrToDateTime(Text(CheckOutDateTimeTxt));
  issue.IsCopy = IsCopyCheckBox->isChecked();
  // The card number and IssueGuestCard's outcome are not shown in this dialog.
  int64_t card_no = 0;
  IssueGuestCard(issue, now_, card_no);
}

void ShowDoorlockTestForm() {
  // Ownerless stack dialog. exec blocks until it closes, and leaving scope frees it together with
  // its child widgets.
  TDoorlockTestForm form;
  form.exec();
}
