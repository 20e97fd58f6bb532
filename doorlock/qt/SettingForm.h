// TfrmSetting: the Qt view of the door-lock settings dialog, built from kSettingFormLayout
// and wired to TSettingBehaviour by WireSettingForm: OK accepts the dialog, Cancel rejects
// it. Window thread only; DoorLockOptions must be set.
#pragma once

#include <QDialog>

#include "doorlock/SettingBehaviour.h"
#include "host/qt/QtFormView.h"

class QComboBox;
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
  const TSettingBehaviour behaviour_;
  TQtFormView view_;
};

// Makes the dialog without an owner, runs it modally and destroys it: what the RF
// driver's ShowSettings runs once the windowed program passes it to SetSettingsDialog.
void ShowSettingForm();
