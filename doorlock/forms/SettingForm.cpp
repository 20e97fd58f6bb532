/*
 * A Qt settings dialog that builds its own widgets in code and fills them from DoorLockOptions. On
 * OK it writes the values back under the device lock, saves them, and asks for a restart when the
 * type or port changed since opening. The port text is stored as the combo box shows it, and only
 * the hotel code is trimmed. The combo boxes are not editable, so a stored port outside COM1 to
 * COM12 shows with no selection.
 */
#include "doorlock/forms/SettingForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

#include "common/Text.h"
#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorLockOptionsUnit.h"
#include "host/ErrorBox.h"
#include "host/MessageBox.h"
#include "host/forms/FormStyle.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Selects the item equal to `text` without regard to letter case; none when no item is.
void SelectItem(QComboBox* box, const std::string& text) {
  // Qt::MatchFixedString compares whole strings without regard to case. A miss returns -1, and
  // setCurrentIndex(-1) clears the selection.
  box->setCurrentIndex(box->findText(Q(text), Qt::MatchFixedString));
}

}  // namespace

TfrmSetting::TfrmSetting(QWidget* parent) : QDialog(parent) {
  SetFixedDialog(this, 272, 168);
  setWindowTitle("科维尔门锁接口设置");

  Label1 = new QLabel("门锁类型：", this);
  Label1->setObjectName("Label1");
  PlaceLabel(Label1, 32, 28);
  cbbType = new QComboBox(this);
  cbbType->setObjectName("cbbType");
  cbbType->setGeometry(104, 24, 137, 20);
  cbbType->addItems({"RF", "IC"});

  Label2 = new QLabel("端    口：", this);
  Label2->setObjectName("Label2");
  PlaceLabel(Label2, 32, 64);
  cbbPort = new QComboBox(this);
  cbbPort->setObjectName("cbbPort");
  cbbPort->setGeometry(104, 60, 137, 20);
  for (int n = 1; n <= 12; ++n) cbbPort->addItem(QString("COM%1").arg(n));

  Label3 = new QLabel("酒店标志：", this);
  Label3->setObjectName("Label3");
  PlaceLabel(Label3, 32, 100);
  edtHotelFlag = new QLineEdit(this);
  edtHotelFlag->setObjectName("edtHotelFlag");
  edtHotelFlag->setGeometry(104, 96, 137, 20);

  btnOK = new QPushButton("确定", this);
  btnOK->setObjectName("btnOK");
  btnOK->setGeometry(64, 132, 73, 23);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("取消", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(152, 132, 73, 23);

  connect(btnOK, &QPushButton::clicked, this, &TfrmSetting::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TfrmSetting::FormCreate() {
  SelectItem(cbbType, DoorLockOptions->DoorLockType);
  SelectItem(cbbPort, DoorLockOptions->CommPort);
  edtHotelFlag->setText(Q(DoorLockOptions->HotelFlag));
  // Recorded from the options, not from the boxes, so OK compares against what was stored even
  // when no item matched.
  OpenedType = DoorLockOptions->DoorLockType;
  OpenedPort = DoorLockOptions->CommPort;
}

void TfrmSetting::btnOKClick() {
  try {
    {
      // The guard is held only while the three fields change, so the driver never reads them
      // half-updated. Save and the message box run after it is released.
      DoorlockGuard device;
      DoorLockOptions->CommPort = cbbPort->currentText().toStdString();
      DoorLockOptions->HotelFlag = korvel::Trim(edtHotelFlag->text().toStdString());
      DoorLockOptions->DoorLockType = cbbType->currentText().toStdString();
    }
    DoorLockOptions->Save();
    if (DoorLockOptions->DoorLockType != OpenedType || DoorLockOptions->CommPort != OpenedPort) {
      ShowMessageBox({"参数已经发生了改变，请重新启动程序！", "提示", TMessageIcon::Information});
    }
  } catch (const std::exception& error) {
    // A failed save is reported here instead of leaving the slot; the values already assigned
    // stay.
    ShowErrorBox(error);
  }
  // OK closes the dialog also when saving failed: the new values already hold.
  accept();
}

void ShowSettingForm() {
  // Modal and ownerless; destroyed when exec returns.
  TfrmSetting dialog;
  dialog.exec();
}
