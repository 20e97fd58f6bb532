// The look the server's dialogs share: the font "宋体" 12 pixels high, a fixed dialog
// border around a client area of a set size, password edits that show "*".
#pragma once

#include <QFont>

class QDialog;
class QLabel;
class QLineEdit;

// "宋体" 12 px; where it is not installed, the system's Chinese fonts stand in.
QFont DialogFont();

// Gives `dialog` the dialog font, a client area of width x height that the operator
// cannot resize, and a title bar with the close box only.
void SetFixedDialog(QDialog* dialog, int width, int height);

// Makes `edit` show every character as "*".
void SetPasswordEcho(QLineEdit* edit);

// Puts the top-left corner of `label` at (left, top) and sizes it to its text.
void PlaceLabel(QLabel* label, int left, int top);
