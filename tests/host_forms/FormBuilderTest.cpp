/*
 * Tests BuildForm, which fills a QDialog from a constant FormLayout. The layout gives a caption,
 * client size, font, optional default and cancel buttons, and ControlLayout rows with each
 * control's kind, name, text, position, size, tab number, parent group box and edit mask.
 * FindControl and FindControlWidget look controls up by name and throw std::logic_error for an
 * unknown name or a different widget type. The cases check that the built controls match the
 * table, that focus follows tab numbers rather than row order, that Enter and Esc reach only the
 * named buttons, and that a row naming an absent group box is refused.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <array>

#include "host/qt/FormBuilder.h"

namespace {

using korvel::ControlKind;
using korvel::ControlLayout;
using korvel::FormLayout;

// Tab order deliberately differs from the order of rows; the group box follows its child.
constexpr std::array kControls = {
    ControlLayout{ControlKind::Label, "Label1", "名称：", 8, 12, 0, 0},
    ControlLayout{ControlKind::PasswordEdit, "edtName", "", 60, 8, 120, 20, 1},
    ControlLayout{ControlKind::MaskEdit, "edtTime", "1234", 10, 20, 80, 21, 2, "grpTime",
                  "!99:99;0;_"},
    ControlLayout{ControlKind::GroupBox, "grpTime", "时段", 8, 40, 180, 60},
    ControlLayout{ControlKind::DropDownList, "cbbPort", "COM1\nCOM2", 8, 110, 90, 21, 0},
    ControlLayout{ControlKind::Button, "btnOK", "确定", 20, 140, 73, 23, 3},
    ControlLayout{ControlKind::Button, "btnCancel", "取消", 110, 140, 73, 23, 4},
    ControlLayout{ControlKind::Button, "btnHelp", "帮助", 200, 140, 73, 23},
};

// btnOK is the default button and btnCancel the cancel button. kFormWithoutKeys names neither and
// gives no font.
constexpr FormLayout kForm{"TestForm", "测试窗口", 300,         180,      "宋体",
                           12,         "btnOK",    "btnCancel", kControls};
constexpr FormLayout kFormWithoutKeys{"TestForm", "测试窗口", 300, 180, "", 0, {}, {}, kControls};

TEST(FormBuilderTest, ControlsCarryTheTablesNamesPlacesCaptionsAndTabOrder) {
  QDialog dialog;
  BuildForm(&dialog, kForm);
  EXPECT_EQ(dialog.windowTitle(), "测试窗口");
  EXPECT_EQ(dialog.size(), QSize(300, 180));
  EXPECT_EQ(dialog.font().pixelSize(), 12);

  auto* group = FindControl<QGroupBox>(dialog, "grpTime");
  auto* time = FindControl<QLineEdit>(dialog, "edtTime");
  // The time edit is parented to its group box even though the group's row comes after it, and its
  // geometry is relative to the box.
  EXPECT_EQ(time->parentWidget(), group);
  EXPECT_EQ(time->geometry(), QRect(10, 20, 80, 21));
  // The mask !99:99;0;_ shows the stored 1234 with its colon inserted, as 12:34.
  EXPECT_EQ(time->text(), "12:34");
  time->setText("");
  EXPECT_EQ(time->text(), "__:__") << "the mask's separators and blanks stay";
  EXPECT_EQ(time->cursorPosition(), 0);
  time->setFocus();
  // The letter x is refused by a digit position, so only 9 lands, in the first place.
  QTest::keyClicks(time, "x9");
  EXPECT_EQ(time->text(), "9_:__") << "a position takes only what its mask allows";
  EXPECT_EQ(FindControl<QLineEdit>(dialog, "edtName")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(FindControl<QLabel>(dialog, "Label1")->pos(), QPoint(8, 12));
  EXPECT_EQ(FindControl<QPushButton>(dialog, "btnOK")->text(), "确定");
  auto* port = FindControl<QComboBox>(dialog, "cbbPort");
  EXPECT_FALSE(port->isEditable());
  EXPECT_EQ(port->count(), 2);
  // Asking for a button as a line edit throws, and so does an unknown name.
  EXPECT_THROW(FindControl<QLineEdit>(dialog, "btnOK"), std::logic_error);
  EXPECT_THROW(FindControlWidget(dialog, "edtMissing"), std::logic_error);

  // The chain from the port follows tab numbers 1 to 4, not the order of the rows.
  QWidget* step = port;
  for (const char* next : {"edtName", "edtTime", "btnOK", "btnCancel"}) {
    step = step->nextInFocusChain();
    EXPECT_EQ(step->objectName(), next);
  }
  // A button with no tab number takes focus only by a click.
  EXPECT_EQ(FindControl<QPushButton>(dialog, "btnHelp")->focusPolicy(), Qt::ClickFocus);
}

TEST(FormBuilderTest, EnterAndEscPressOnlyTheButtonsTheTableNames) {
  for (const FormLayout* layout : {&kForm, &kFormWithoutKeys}) {
    SCOPED_TRACE(layout->default_button.empty() ? "no keys" : "keys");
    QDialog dialog;
    BuildForm(&dialog, *layout);
    QSignalSpy ok(FindControl<QPushButton>(dialog, "btnOK"), &QPushButton::clicked);
    QSignalSpy cancel(FindControl<QPushButton>(dialog, "btnCancel"), &QPushButton::clicked);
    QSignalSpy help(FindControl<QPushButton>(dialog, "btnHelp"), &QPushButton::clicked);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // Neither Cancel nor Help is auto-default, so a focused Help button cannot take Enter for
    // itself.
    for (const char* name : {"btnCancel", "btnHelp"})
      EXPECT_FALSE(FindControl<QPushButton>(dialog, name)->autoDefault()) << name;
    dialog.show();
    // The dialog must be shown and exposed before key events reach it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    auto* name = FindControl<QLineEdit>(dialog, "edtName");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    // Enter on a focused button that is not the default one still means the default.
    QTest::keyClick(FindControl<QPushButton>(dialog, "btnHelp"), Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Escape);
    // With keys, the two Enters give two OK clicks and Esc gives one Cancel click; without keys
    // nothing is clicked. In neither layout does Esc reject the dialog directly.
    const bool keys = !layout->default_button.empty();
    EXPECT_EQ(ok.count(), keys ? 2 : 0);
    EXPECT_EQ(cancel.count(), keys ? 1 : 0);
    EXPECT_EQ(help.count(), 0);
    EXPECT_EQ(rejected.count(), 0);
  }
}

TEST(FormBuilderTest, ATableThatNamesAMissingGroupBoxIsRefused) {
  static constexpr std::array kOrphan = {
      ControlLayout{ControlKind::Edit, "edtLost", "", 0, 0, 10, 10, 0, "grpNone"}};
  // grpNone is named as a parent but has no row in the table.
  constexpr FormLayout kBroken{"Broken", "", 100, 100, "", 0, {}, {}, kOrphan};
  QDialog dialog;
  EXPECT_THROW(BuildForm(&dialog, kBroken), std::logic_error);
}

}  // namespace
