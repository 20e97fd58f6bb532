// What an operator typed into an edit with an input mask: the characters of the input
// positions alone, without the mask's separators and without the blanks of positions
// left empty. Window thread only.
#pragma once

#include <QString>

class QLineEdit;

// For "NN NN NN;_" showing "12 34 5_", "12345"; for an edit without a mask, its text.
QString TypedCharacters(const QLineEdit& edit);
