/*
 * Builds the test dialog in Qt code, with each button connected to a slot that makes one call on
 * MemberBackEnd. The channel is taken from the combo box's current text at each call. Texts cross
 * into the back end as GBK and come back into the edit boxes as UTF-8.
 */
#include "member/forms/MemberTestFormUnit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "common/Text.h"
#include "host/ErrorBox.h"
#include "host/forms/FormStyle.h"
#include "member/BaseMemberUnit.h"

namespace {

// Both the combo box's first item and the text Channel compares against, so the default selection
// maps to -1.
const char kHotelCard[] = "酒店会员卡";

// The parent given takes ownership under Qt's object tree, so these widgets are deleted with the
// dialog.
template <class Widget>
Widget* Make(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* widget = new Widget(parent);
  widget->setObjectName(name);
  widget->setGeometry(left, top, width, height);
  return widget;
}

// The dialog has no default button: Enter in an edit presses nothing.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, int left, int top) {
  // Every button shares the 75 by 25 size; only its position varies.
  auto* button = Make<QPushButton>(parent, name, left, top, 75, 25);
  button->setText(QString::fromUtf8(caption));
  button->setAutoDefault(false);
  return button;
}

QLabel* Label(QWidget* parent, const char* name, const char* caption, int left, int top) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(name);
  PlaceLabel(label, left, top);
  return label;
}

// A text the back end handed out (GBK, null meaning empty), for an edit box.
QString FromBackEnd(const char* gbk) {
  return gbk ? QString::fromStdString(korvel::GbkToUtf8(gbk)) : QString();
}

}  // namespace

TMemberTestForm::TMemberTestForm(QWidget* parent) : QDialog(parent) {
  setObjectName("MemberTestForm");
  SetFixedDialog(this, 441, 311);
  // A font set on the dialog is inherited by every child widget that sets none of its own.
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  setFont(font);
  setWindowTitle(QString::fromUtf8("测试"));

  OpenPortBtn = Button(this, "OpenPortBtn", "打开串口", 24, 16);
  beepBtn = Button(this, "beepBtn", "Beep", 160, 16);
  ClosePortBtn = Button(this, "ClosePortBtn", "关闭串口", 296, 16);
  Label3 = Label(this, "Label3", "类型", 94, 83);
  ChannelCmb = Make<QComboBox>(this, "ChannelCmb", 150, 77, 169, 21);
  // Editable, so the operator may type a channel text that matches neither item; Channel then
  // gives 11.
  ChannelCmb->setEditable(true);
  ChannelCmb->setInsertPolicy(QComboBox::NoInsert);  // typed text selects, never adds
  ChannelCmb->addItems({QString::fromUtf8(kHotelCard), QString::fromUtf8("澜桥联盟卡")});
  // Starting on the first item makes a fresh dialog use channel -1.
  ChannelCmb->setCurrentIndex(0);
  Label1 = Label(this, "Label1", "卡号", 94, 133);
  CardNoEdit = Make<QLineEdit>(this, "CardNoEdit", 150, 125, 169, 21);
  Label2 = Label(this, "Label2", "密码:", 94, 173);
  PasswordEdit = Make<QLineEdit>(this, "PasswordEdit", 150, 165, 169, 21);
  ReadCardBtn = Button(this, "ReadCardBtn", "读卡", 118, 221);
  WriteCardBtn = Button(this, "WriteCardBtn", "写卡", 238, 221);

  // With this as the context object, each connection is dropped when the dialog is destroyed.
  connect(OpenPortBtn, &QPushButton::clicked, this, Guarded([this] { OpenPortBtnClick(); }));
  connect(beepBtn, &QPushButton::clicked, this, Guarded([this] { beepBtnClick(); }));
  connect(ClosePortBtn, &QPushButton::clicked, this, Guarded([this] { ClosePortBtnClick(); }));
  connect(ReadCardBtn, &QPushButton::clicked, this, Guarded([this] { ReadCardBtnClick(); }));
  connect(WriteCardBtn, &QPushButton::clicked, this, Guarded([this] { WriteCardBtnClick(); }));
}

// Exact comparison: the second item, or the first with an extra space typed, gives 11.
int32_t TMemberTestForm::Channel() const {
  return ChannelCmb->currentText() == QString::fromUtf8(kHotelCard) ? -1 : 11;
}

// The dialog opens only with a back end attached; the checks below keep a button safe
// should the host detach it while the dialog is open.
void TMemberTestForm::OpenPortBtnClick() {
  if (MemberBackEnd) MemberBackEnd->OpenPort();
}

void TMemberTestForm::beepBtnClick() {
  if (MemberBackEnd) MemberBackEnd->Beep();
}

void TMemberTestForm::ClosePortBtnClick() {
  if (MemberBackEnd) MemberBackEnd->ClosePort();
}

void TMemberTestForm::ReadCardBtnClick() {
  if (!MemberBackEnd) return;
  // Each out-parameter starts null, so a field the back end leaves unset shows as an empty box;
  // the last three are read and dropped.
  const char* card_no = nullptr;
  const char* password = nullptr;
  const char* expire_date = nullptr;
  const char* guest_name = nullptr;
  const char* score = nullptr;
  // Whatever the result, the boxes show what was handed out; no message either way.
  MemberBackEnd->ReadCard(false, card_no, password, expire_date, guest_name, score, Channel());
  // A null QString clears the box.
  CardNoEdit->setText(FromBackEnd(card_no));
  PasswordEdit->setText(FromBackEnd(password));
}

void TMemberTestForm::WriteCardBtnClick() {
  if (!MemberBackEnd) return;
  // toStdString yields UTF-8, which is converted to GBK here. The string lives until WriteCard
  // returns, since c_str points into it, and an empty box passes a null card number.
  const std::string card_no = korvel::Utf8ToGbk(CardNoEdit->text().toStdString());
  MemberBackEnd->WriteCard(card_no.empty() ? nullptr : card_no.c_str(), nullptr, nullptr, nullptr,
                           Channel());
}

void ShowMemberTestForm() {
  // A stack object, so it and its child widgets are destroyed when exec returns.
  TMemberTestForm form;
  form.exec();
}
