// TfrmSetting: the Qt view of the door-lock settings dialog, built from kSettingFormLayout.
// It shows what TSettingBehaviour gives and forwards OK to it; an error OK raises (a save
// that fails) is shown in an error box and the dialog closes either way. Cancel closes it
// and changes nothing. Window thread only; DoorLockOptions must be set.
#pragma once

#include <QDialog>

#include "doorlock/SettingBehaviour.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmSetting : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSetting(QWidget* parent = nullptr);

  QComboBox* cbbType;
  QComboBox* cbbPort;
  QLineEdit* edtHotelFlag;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  void btnOKClick();

  const TSettingBehaviour behaviour_;
};

// Makes the dialog without an owner, runs it modally and destroys it: what the RF
// driver's ShowSettings runs once the windowed program passes it to SetSettingsDialog.
void ShowSettingForm();
