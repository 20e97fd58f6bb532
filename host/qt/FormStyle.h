// The look the server's dialogs share: the font "宋体" 12 pixels high, a fixed dialog
// border around a client area of a set size, password edits that show "*".
#pragma once

#include <QFont>
#include <string_view>

class QDialog;
class QLabel;
class QLineEdit;

// The font `name` (UTF-8) `pixel_height` pixels high; where it is not installed, the
// system's Chinese fonts stand in. An empty name or a height of 0 keeps the application's.
QFont FormFont(std::string_view name, int pixel_height);

// "宋体" 12 px, with the same stand-ins.
QFont DialogFont();

// Gives `dialog` the dialog font, a client area of width x height that the operator
// cannot resize, and a title bar with the close box only.
void SetFixedDialog(QDialog* dialog, int width, int height);

// Makes `edit` show every character as "*".
void SetPasswordEcho(QLineEdit* edit);

// Puts the top-left corner of `label` at (left, top) and sizes it to its text.
void PlaceLabel(QLabel* label, int left, int top);
