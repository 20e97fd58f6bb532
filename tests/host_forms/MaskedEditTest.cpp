// The Qt masked edit against the table of keystrokes the Win32 one is driven through
// under Wine (scripts/test-win32-forms.sh): one rule, common/EditMask, for both.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "host/qt/FormBuilder.h"

namespace {

using korvel::ControlKind;
using korvel::ControlLayout;

struct KeysCase {
  std::string mask, keys, shown;
};

std::vector<KeysCase> ReadCases() {
  std::ifstream file(MASKED_EDIT_KEYS);
  std::vector<KeysCase> cases;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t first = line.find('\t'), second = line.find('\t', first + 1);
    cases.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                     line.substr(second + 1)});
  }
  return cases;
}

// Types `keys` in the table's notation into `edit`.
void Press(QLineEdit* edit, const std::string& keys) {
  static const std::array<std::pair<std::string_view, std::pair<Qt::Key, Qt::KeyboardModifier>>, 6>
      kNamed = {{{"{BS}", {Qt::Key_Backspace, Qt::NoModifier}},
                 {"{DEL}", {Qt::Key_Delete, Qt::NoModifier}},
                 {"{HOME}", {Qt::Key_Home, Qt::NoModifier}},
                 {"{END}", {Qt::Key_End, Qt::NoModifier}},
                 {"{LEFT}", {Qt::Key_Left, Qt::NoModifier}},
                 {"{SHIFT+END}", {Qt::Key_End, Qt::ShiftModifier}}}};
  for (size_t at = 0; at < keys.size();) {
    if (keys[at] != '{') {
      QTest::keyClicks(edit, QString(QChar(keys[at++])));
      continue;
    }
    const std::string_view token(keys.data() + at, keys.find('}', at) + 1 - at);
    const auto named = std::find_if(kNamed.begin(), kNamed.end(),
                                    [&](const auto& entry) { return entry.first == token; });
    ASSERT_NE(named, kNamed.end()) << token;
    QTest::keyClick(edit, named->second.first, named->second.second);
    at += token.size();
  }
}

// `dialog` built with one masked edit, of `mask`.
QLineEdit* MaskedEdit(QDialog& dialog, std::string_view mask) {
  const ControlLayout rows[] = {
      {ControlKind::MaskEdit, "edtMasked", "", 8, 8, 160, 21, 0, {}, mask}};
  BuildForm(&dialog, {"MaskForm", "", 200, 40, "", 0, {}, {}, rows});
  return FindControl<QLineEdit>(dialog, "edtMasked");
}

TEST(MaskedEditTest, KeystrokesGiveWhatTheTableSays) {
  const std::vector<KeysCase> cases = ReadCases();
  ASSERT_GE(cases.size(), 10u);
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.mask + "  " + c.keys);
    QDialog dialog;
    QLineEdit* edit = MaskedEdit(dialog, c.mask);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // As the Wine test does: a click into the edit, then Home.
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_Home);
    ASSERT_EQ(edit->cursorPosition(), 0);
    Press(edit, c.keys);
    EXPECT_EQ(edit->text().toStdString(), c.shown);
  }
}

// Cut blanks what was selected and Paste types the clipboard's characters one by one, so
// neither moves a separator.
TEST(MaskedEditTest, CutAndPasteKeepTheSeparators) {
  QDialog dialog;
  QLineEdit* edit = MaskedEdit(dialog, "!99:99;0;_");
  edit->setText("1234");
  edit->setSelection(1, 3);
  QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "1_:_4");
  EXPECT_EQ(QApplication::clipboard()->text(), "2:3");
  QApplication::clipboard()->setText("8x:7");
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "18:74");
}

}  // namespace
