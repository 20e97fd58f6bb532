/*
 * A Qt widget form of the card tool that builds its controls in code and talks to the encoder
 * itself, with no TCardTool or layout table. The constructor creates the labels, edits and buttons
 * at fixed places, connects each button to its click method through Reported, and then fills the
 * validity edits. Open stores the handle in rwrf::PortHandle, and the beep, write, read and close
 * methods use it. Closing the window by EXIT or the close box reaches closeEvent, which closes the
 * port.
 */
#include "cardtool/rwrf.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>
#include <string>

#include "cardtool/MaskedText.h"
#include "cardtool/ToolMessageBox.h"
#include "common/DateTime.h"
#include "common/Text.h"
#include "encoder/EncoderLibrary.h"
#include "encoder/KeyCardBlock.h"

namespace rwrf {
// Starts at -1, so a click before any open passes -1 to the encoder.
int PortHandle = -1;
}  // namespace rwrf

using rwrf::PortHandle;

namespace {

constexpr int kBeepDuration = 10;
constexpr char kDefaultHotelCode[] = "123456";
// Qt's mask letters: "N" a required letter or digit, "0" an optional digit.
constexpr char kHotelCodeMask[] = "NN NN NN;_";
// These masks hold the same number of positions as the layout's: six hotel-code characters, twelve
// validity digits and four period digits.
constexpr char kValidityMask[] = "00/00/00 00:00:00;_";
constexpr char kPeriodMask[] = "00:00;_";

QLabel* Label(QWidget* parent, const char* name, const char* caption, int left, int top) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(name);
  label->move(left, top);
  label->adjustSize();
  return label;
}

QLineEdit* Edit(QWidget* parent, const char* name, const char* text, int left, int top, int width,
                const char* mask = nullptr) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(left, top, width, 21);
  // The mask is set before the text so the initial text is laid into the mask's positions; an edit
  // with no mask takes the text as it is.
  if (mask) edit->setInputMask(mask);
  edit->setText(text);
  return edit;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, int left, int top,
                    bool enabled) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  button->setGeometry(left, top, 75, 25);
  // Beep, write and read start disabled; only a successful open enables them.
  button->setEnabled(enabled);
  return button;
}

// What a handler reads from an edit: the typed characters, trimmed.
std::string Field(const QLineEdit* edit) {
  return korvel::Trim(TypedCharacters(*edit).toStdString());
}

void Show(QLineEdit* edit, const std::string& text) { edit->setText(QString::fromStdString(text)); }

// A click's error ends the click and is shown to the operator.
template <class Handler>
auto Reported(Handler handler) {
  // The handler is copied into the lambda; only std::exception and types derived from it are
  // caught, and anything else leaves the slot.
  return [handler] {
    try {
      handler();
    } catch (const std::exception& error) {
      ShowToolError(error);
    }
  };
}

}  // namespace

TForm1::TForm1(TToolEdition edition, QWidget* parent) : QWidget(parent), edition_(edition) {
  setObjectName("Form1");
  setWindowTitle(QString::fromUtf8(edition == TToolEdition::Full ? "科维尔07测试工具" : "Form1"));
  resize(696, 346);
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  setFont(font);

  Label12 = Label(this, "Label12", "卡类型:", 32, 24);
  Edit0 = Edit(this, "Edit0", "01", 88, 24, 97);
  Label1 = Label(this, "Label1", "酒店代码:", 32, 56);
  Edit1 = Edit(this, "Edit1", kDefaultHotelCode, 88, 55, 97, kHotelCodeMask);
  Label2 = Label(this, "Label2", "区域号:", 208, 56);
  Edit2 = Edit(this, "Edit2", "00", 256, 56, 97);
  Label3 = Label(this, "Label3", "楼层:", 368, 56);
  Edit3 = Edit(this, "Edit3", "01", 400, 56, 97);
  Label4 = Label(this, "Label4", "房号:", 504, 56);
  Edit4 = Edit(this, "Edit4", "01", 536, 56, 97);
  Label5 = Label(this, "Label5", "卡序号:", 32, 96);
  Edit5 = Edit(this, "Edit5", "01", 88, 96, 97);
  Label6 = Label(this, "Label6", "终止标识:", 192, 96);
  Edit6 = Edit(this, "Edit6", "00", 256, 96, 97);
  Label7 = Label(this, "Label7", "起始时间：", 32, 144);
  EDIT7 = Edit(this, "EDIT7", "", 96, 144, 113, kValidityMask);
  Label8 = Label(this, "Label8", "到", 216, 144);
  EDIT8 = Edit(this, "EDIT8", "", 240, 144, 113, kValidityMask);
  Label9 = Label(this, "Label9", "有效时段:", 32, 192);
  Edit9 = Edit(this, "Edit9", "0000", 96, 192, 57, kPeriodMask);
  Label10 = Label(this, "Label10", "至", 160, 192);
  edit10 = Edit(this, "edit10", "2359", 184, 192, 57, kPeriodMask);
  Label11 = Label(this, "Label11", "延续楼层/子房号:", 32, 232);
  Edit11 = Edit(this, "Edit11", "00", 136, 232, 97);
  lstexesta = Label(this, "lstexesta", "", 32, 264);
  // Label sized the empty caption to almost nothing, so the status line gets its width here.
  lstexesta->resize(480, 16);

  // Stays null in the plain edition; butOpenClick reads it only in the full edition, so both
  // places must keep the same edition test.
  ComboBox1 = nullptr;
  if (edition == TToolEdition::Full) {
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setGeometry(451, 99, 73, 21);
    // Editable, so the operator can type text other than the ten items; butOpenClick reads the
    // current text, whatever it is.
    ComboBox1->setEditable(true);
    for (char digit = '0'; digit <= '9'; ++digit) ComboBox1->addItem(QString(QChar(digit)));
    ComboBox1->setCurrentIndex(0);
  }
  butOpen = Button(this, "butOpen", "打开串口", 536, 96, true);
  butBeep = Button(this, "butBeep", "Beep", 536, 144, false);
  butWr = Button(this, "butWr", "制卡", 536, 184, false);
  butRD = Button(this, "butRD", "读卡", 536, 224, false);
  butClose = Button(this, "butClose", "EXIT", 536, 264, true);

  // Each connection has this as its context, so Qt drops it when the form is destroyed; Reported
  // catches errors per click.
  connect(butOpen, &QPushButton::clicked, this, Reported([this] { butOpenClick(); }));
  connect(butBeep, &QPushButton::clicked, this, Reported([this] { butBeepClick(); }));
  connect(butWr, &QPushButton::clicked, this, Reported([this] { butWrClick(); }));
  connect(butRD, &QPushButton::clicked, this, Reported([this] { butRDClick(); }));
  connect(butClose, &QPushButton::clicked, this, Reported([this] { butCloseClick(); }));
  // Runs last, once EDIT7 and EDIT8 exist.
  FormCreate();
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormClose();
  // The event is always accepted, so closing is never refused.
  event->accept();
}

void TForm1::FormCreate() {
  const TDateTime now = korvel::Now();
  // Counted in days: an hour before now and two days after, as twelve digits in the edits' order.
  Show(EDIT7, korvel::FormatDateTime("yymmddhhnnss", now - 1.0 / 24));
  Show(EDIT8, korvel::FormatDateTime("yymmddhhnnss", now + 2));
}

void TForm1::butOpenClick() {
  // The port digit is followed by "1": the default "0" opens com01, that is COM1.
  const std::string settings =
      edition_ == TToolEdition::Full
          ? "com" + korvel::Utf8ToGbk(ComboBox1->currentText().toStdString()) + "1:9600,n,8,1"
          : "com1:9600,n,8,1";
  PortHandle = opencomm(settings.c_str());
  // Zero or a negative handle fails; the failed handle is still stored, and the buttons stay as
  // they were.
  if (PortHandle <= 0) {
    lstexesta->setText("Open COMx error");
    return;
  }
  lstexesta->setText("Open com1 OK");
  // Enabled only on success; nothing here disables them again.
  butWr->setEnabled(true);
  butRD->setEnabled(true);
  butBeep->setEnabled(true);
}

void TForm1::butBeepClick() { dv_beep(PortHandle, kBeepDuration); }

void TForm1::butWrClick() {
  using namespace korvel;
  // Zero-initialised, so any byte the setters do not touch goes to the card as 0.
  KeyCardBlock block{};
  SetDecimalByte(block, card::kCardType, Field(Edit0));
  SetHexBytes(block, card::kHotelCode, Field(Edit1));
  SetDecimalByte(block, card::kArea, Field(Edit2));
  SetDecimalByte(block, card::kFloor, Field(Edit3));
  SetDecimalByte(block, card::kRoom, Field(Edit4));
  SetDecimalByte(block, card::kSerialNo, Field(Edit5));
  block[card::kTermination] = 0;  // Edit6 only shows the flag
  // Year to minute: the seconds typed into the validity are not written.
  SetHexBytes(block, card::kValidFrom, Field(EDIT7));
  SetHexBytes(block, card::kValidTo, Field(EDIT8));
  SetHexBytes(block, card::kPeriodFrom, Field(Edit9));
  SetHexBytes(block, card::kPeriodTo, Field(edit10));
  SetDecimalByte(block, card::kExtension, Field(Edit11));

  // Nonzero is a failure: two beeps, against one on success.
  if (wrkey_t5557(PortHandle, block.data()) != 0) {
    lstexesta->setText(" Wr Card error ");
    dv_beep(PortHandle, kBeepDuration);
    dv_beep(PortHandle, kBeepDuration);
    return;
  }
  dv_beep(PortHandle, kBeepDuration);
  lstexesta->setText(" Wr Card OK");
}

void TForm1::butRDClick() {
  using namespace korvel;
  KeyCardBlock block{};
  const int result = rdkey_t5557(PortHandle, block.data());
  if (result != 0) {
    // %.2X pads to two hex digits: result 5 shows 05, and 26 shows 1A.
    lstexesta->setText(QString::asprintf(" rd card error %.2X", static_cast<unsigned>(result)));
    dv_beep(PortHandle, kBeepDuration);
    dv_beep(PortHandle, kBeepDuration);
    return;
  }
  lstexesta->setText("Rd card ok");
  dv_beep(PortHandle, kBeepDuration);
  // The edits are filled only after a successful read.
  Show(Edit0, DecimalByteText(block, card::kCardType));
  Show(Edit1, HexBytesText(block, card::kHotelCode));
  Show(Edit2, DecimalByteText(block, card::kArea));
  Show(Edit3, DecimalByteText(block, card::kFloor));
  Show(Edit4, DecimalByteText(block, card::kRoom));
  Show(Edit5, DecimalByteText(block, card::kSerialNo));
  // The termination flag always shows 0, whatever the card holds.
  Show(Edit6, "0");
  // A card holds each validity to the minute: the seconds position shows "00".
  Show(EDIT7, HexBytesText(block, card::kValidFrom) + "00");
  Show(EDIT8, HexBytesText(block, card::kValidTo) + "00");
  Show(Edit9, HexBytesText(block, card::kPeriodFrom));
  Show(edit10, HexBytesText(block, card::kPeriodTo));
  Show(Edit11, DecimalByteText(block, card::kExtension));
}

// Goes through closeEvent, so EXIT also closes the port.
void TForm1::butCloseClick() { close(); }

// Calls closecomm even when no port was opened, and ignores its result.
void TForm1::FormClose() { closecomm(PortHandle); }
