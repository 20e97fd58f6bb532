// TForm1: the card test tool's one window. The operator fills every field of a key card
// by hand, writes it through the encoder and reads a card back field by field. The tool
// keeps its own encoder port handle and shares nothing with the interface server.
//
// Window thread only. Encoder failures show on the status line lstexesta; a byte field
// that is not a number from 0 to 255 stops a write before the encoder is called and is
// reported in an error box (ShowToolError).
#pragma once

#include <QWidget>

class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rwrf {

// The tool's encoder port handle: -1 before the first open, then what the last open
// returned (a failed open included); closing keeps it.
extern int PortHandle;

}  // namespace rwrf

// The full edition has the port selector ComboBox1; the plain one always opens com1.
enum class TToolEdition { Full, Plain };

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(TToolEdition edition, QWidget* parent = nullptr);

  QLabel* Label12;
  QLineEdit* Edit0;
  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;
  QLineEdit* Edit2;
  QLabel* Label3;
  QLineEdit* Edit3;
  QLabel* Label4;
  QLineEdit* Edit4;
  QLabel* Label5;
  QLineEdit* Edit5;
  QLabel* Label6;
  QLineEdit* Edit6;
  QLabel* Label7;
  QLineEdit* EDIT7;
  QLabel* Label8;
  QLineEdit* EDIT8;
  QLabel* Label9;
  QLineEdit* Edit9;
  QLabel* Label10;
  QLineEdit* edit10;
  QLabel* Label11;
  QLineEdit* Edit11;
  QLabel* lstexesta;
  QComboBox* ComboBox1;  // null in the plain edition
  QPushButton* butOpen;
  QPushButton* butBeep;
  QPushButton* butWr;
  QPushButton* butRD;
  QPushButton* butClose;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void butOpenClick();
  void butBeepClick();
  void butWrClick();
  void butRDClick();
  void butCloseClick();
  void FormClose();

  const TToolEdition edition_;
};
