// TfrmSetting: the door-lock settings dialog, editing the lock type, the encoder's port
// and the hotel code of DoorLockOptions (which must be set). Window thread only.
//
// OK stores the three values (under DoorlockGuard), saves Option.ini and, when the type
// or port changed, asks for a restart; a save failure is shown in an error box. The
// dialog closes either way. Cancel closes it and changes nothing.
#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmSetting : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSetting(QWidget* parent = nullptr);

  QLabel* Label1;
  QComboBox* cbbType;
  QLabel* Label2;
  QComboBox* cbbPort;
  QLabel* Label3;
  QLineEdit* edtHotelFlag;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  void FormCreate();
  void btnOKClick();

  // The type and port as they stood when the dialog opened.
  std::string OpenedType;
  std::string OpenedPort;
};

// Makes the dialog without an owner, runs it modally and destroys it: what the RF
// driver's ShowSettings runs once the windowed program passes it to SetSettingsDialog.
void ShowSettingForm();
