/*
 * Tests TValueListEditor, a two-column key/value grid, through fixtures that build on one another.
 * The plain fixture fills the grid from kRows and checks lookups and writes by key or by row. The
 * editing fixture shows the window so in-place editors can open, and the cursor fixture adds focus
 * so key presses and clicks take effect. A last fixture builds the grid through the uic-generated
 * layout instead of addRow. Throughout, the key column stays read-only and the current cell and
 * selection stay in the value column.
 */
#include "platform/ui/ValueListEditor.h"
#include "qt_printers.h"
#include "ui_editor_layout.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Row {
  const char* key;
  const char* value;
};

// The rows of the response's infCons editor, with a second "uf" row and an
// accented key to show that the first match counts and case folding is not
// only ASCII.
constexpr Row kRows[] = {
    {"verAplic", "SVRS2012"}, {"cStat", "217"}, {"UF", "BA"},
    {"uf", "SP"},             {"situação", "ativa"}, {"IE", ""},
};

class ValueListEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    // Rows are added in kRows order, so the row indexes below match the array: UF is row 2, uf row
    // 3, situação row 4 and IE row 5.
    for (const Row& row : kRows) editor->addRow(QString::fromUtf8(row.key), QString::fromUtf8(row.value));
  }

  QStringList keys() const {
    QStringList result;
    for (int row = 0; row < editor->rowCount(); ++row) result << editor->keyAt(row);
    return result;
  }

  QWidget window;
  // Created with window as its parent, so window deletes it. window is declared first, so it
  // already exists when this initializer runs.
  TValueListEditor* editor = new TValueListEditor(&window);
};

struct Lookup {
  const char* name;
  const char* key;
  const char* expected;
  friend void PrintTo(const Lookup& c, std::ostream* os) { *os << c.name; }
};

class ValueListEditorLookupTest : public ValueListEditorTest,
                                  public testing::WithParamInterface<Lookup> {};

TEST_P(ValueListEditorLookupTest, ReadsFirstRowWhoseKeyMatchesIgnoringCase) {
  EXPECT_EQ(editor->value(QString::fromUtf8(GetParam().key)), QString::fromUtf8(GetParam().expected));
}

// Matching folds case beyond ASCII, so SITUAÇÃO finds situação, but it does not strip accents. A
// missing key, a prefix, an empty key and a present key with an empty value all read as an empty
// string, so value() alone cannot tell these cases apart.
INSTANTIATE_TEST_SUITE_P(
    All, ValueListEditorLookupTest,
    testing::Values(Lookup{"SameCase", "cStat", "217"},
                    Lookup{"OtherCase", "CStat", "217"},
                    Lookup{"AllUpper", "VERAPLIC", "SVRS2012"},
                    Lookup{"FirstOfTwoMatches", "uf", "BA"},
                    Lookup{"AccentedKeyInOtherCase", "SITUAÇÃO", "ativa"},
                    Lookup{"AccentsStillCount", "situacao", ""},
                    Lookup{"EmptyValue", "ie", ""},
                    Lookup{"MissingKey", "CNPJ", ""},
                    Lookup{"PrefixOfAKey", "cSta", ""},
                    Lookup{"EmptyKey", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValueListEditorTest, SetValueWritesOnlyTheFirstMatchingRow) {
  // Uf matches both UF in row 2 and uf in row 3 when case is ignored, and only row 2 is written.
  editor->setValue(QStringLiteral("Uf"), QStringLiteral("PE"));

  EXPECT_EQ(editor->valueAt(2), QStringLiteral("PE"));
  EXPECT_EQ(editor->valueAt(3), QStringLiteral("SP"));
  EXPECT_EQ(editor->keyAt(2), QStringLiteral("UF")) << "the key keeps its own spelling";
  EXPECT_EQ(editor->rowCount(), static_cast<int>(std::size(kRows)));
}

TEST_F(ValueListEditorTest, SetValueOfAMissingKeyAppendsARow) {
  // CNPJ matches no row, so a seventh row is appended at the end and the earlier rows keep their
  // order.
  editor->setValue(QStringLiteral("CNPJ"), QStringLiteral("72408519000163"));

  ASSERT_EQ(editor->rowCount(), static_cast<int>(std::size(kRows)) + 1);
  EXPECT_EQ(editor->keyAt(editor->rowCount() - 1), QStringLiteral("CNPJ"));
  EXPECT_EQ(editor->value(QStringLiteral("cnpj")), QStringLiteral("72408519000163"));
  EXPECT_EQ(editor->keyAt(0), QStringLiteral("verAplic"));
}

TEST_F(ValueListEditorTest, RowsOutOfRangeReadEmptyAndIgnoreWrites) {
  const QStringList before = keys();
  // Reading row -1, one past the end, or far past the end gives a null QString, and setValueAt on
  // those rows must neither write anything nor add a row.
  for (int row : {-1, editor->rowCount(), 1000}) {
    EXPECT_EQ(editor->keyAt(row), QString()) << row;
    EXPECT_EQ(editor->valueAt(row), QString()) << row;
    editor->setValueAt(row, QStringLiteral("x"));
  }
  EXPECT_EQ(keys(), before);
}

TEST_F(ValueListEditorTest, TitleRowAndKeyColumnWidth) {
  EXPECT_EQ(editor->horizontalHeaderItem(0)->text(), QStringLiteral("Key"));
  EXPECT_EQ(editor->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
  EXPECT_TRUE(editor->verticalHeader()->isHidden());

  editor->setKeyColumnWidth(150);
  EXPECT_EQ(editor->keyColumnWidth(), 150);
  EXPECT_EQ(editor->columnWidth(0), 150);
}

// Editing needs a visible view; a started edit puts an editor widget on the
// cell.
class ValueListEditorEditingTest : public ValueListEditorTest {
 protected:
  void SetUp() override {
    ValueListEditorTest::SetUp();
    // Cell editors and key handling only work on a shown widget, so the fixture gives the window a
    // size and shows it.
    window.resize(400, 300);
    editor->resize(400, 300);
    window.show();
  }

  QLineEdit* cellEditor(int row, int column) const {
    // An open cell editor is found as the index widget of its cell; nullptr means no edit is open.
    return qobject_cast<QLineEdit*>(editor->indexWidget(editor->model()->index(row, column)));
  }

  void typeInto(int row, int column, Qt::Key key, const QString& text) {
    editor->setCurrentCell(row, column);
    // The key event is sent straight to the grid and carries the typed text, so it arrives
    // whatever widget has the focus.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &press);
  }
};

TEST_F(ValueListEditorEditingTest, ValueColumnEditsInPlace) {
  editor->setCurrentCell(1, 1);
  editor->edit(editor->currentIndex());
  QLineEdit* line = cellEditor(1, 1);
  ASSERT_NE(line, nullptr);
  line->setText(QStringLiteral("999"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(line, &enter);
  QApplication::processEvents();  // the delegate commits through a queued call
  EXPECT_EQ(editor->value(QStringLiteral("cStat")), QStringLiteral("999"));
}

TEST_F(ValueListEditorEditingTest, TypingIntoAValueStartsAnEdit) {
  // Typing z on a value cell must open an editor whose text starts as z.
  typeInto(1, 1, Qt::Key_Z, QStringLiteral("z"));
  ASSERT_NE(cellEditor(1, 1), nullptr);
  EXPECT_EQ(cellEditor(1, 1)->text(), QStringLiteral("z"));
}

TEST_F(ValueListEditorEditingTest, KeyColumnNeverEdits) {
  // Marked editable, as a layout's items are, and opened every way there is.
  editor->item(1, 0)->setFlags(editor->item(1, 0)->flags() | Qt::ItemIsEditable);

  // Each attempt takes a different path: edit(), editItem(), typing and a persistent editor. None
  // of them may open an editor, and the key text stays cStat.
  editor->edit(editor->model()->index(1, 0));
  EXPECT_EQ(cellEditor(1, 0), nullptr);
  editor->editItem(editor->item(1, 0));
  EXPECT_EQ(cellEditor(1, 0), nullptr);
  typeInto(1, 0, Qt::Key_Z, QStringLiteral("z"));
  EXPECT_EQ(cellEditor(1, 0), nullptr);
  editor->openPersistentEditor(editor->item(1, 0));
  EXPECT_FALSE(editor->isPersistentEditorOpen(editor->item(1, 0)));
  EXPECT_EQ(editor->keyAt(1), QStringLiteral("cStat"));
}

TEST_F(ValueListEditorEditingTest, KeysNeitherAddNorRemoveRows) {
  const QStringList before = keys();
  // Each key is pressed with the last row's value as the current cell, and the current cell is
  // moved to row 0 between presses; afterwards the list of keys must be unchanged.
  for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Backspace, Qt::Key_Down, Qt::Key_Return}) {
    editor->setCurrentCell(editor->rowCount() - 1, 1);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(editor, &press);
    editor->setCurrentCell(0, 0);
  }
  EXPECT_EQ(keys(), before);
  EXPECT_EQ(editor->contextMenuPolicy(), Qt::NoContextMenu);
}

// The key column is fixed: the cursor keys, clicks and callers all leave the
// current cell and the selection in the value column.
class ValueListEditorCursorTest : public ValueListEditorEditingTest {
 protected:
  void SetUp() override {
    ValueListEditorEditingTest::SetUp();
    // QTest's key and mouse clicks and the focus-dependent selection need an active window and a
    // focused grid. The cursor starts on UF's value in row 2.
    QApplication::setActiveWindow(&window);
    editor->setFocus();
    editor->setCurrentCell(2, 1);
  }

  QModelIndexList selected() const { return editor->selectionModel()->selectedIndexes(); }
};

struct CursorMove {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  int row;  // of the current cell afterwards, from the UF row (2)
  friend void PrintTo(const CursorMove& c, std::ostream* os) { *os << c.name; }
};

class ValueListEditorCursorKeyTest : public ValueListEditorCursorTest,
                                     public testing::WithParamInterface<CursorMove> {};

TEST_P(ValueListEditorCursorKeyTest, StaysInTheValueColumn) {
  QTest::keyClick(editor, GetParam().key, GetParam().modifiers);
  EXPECT_EQ(editor->currentRow(), GetParam().row);
  EXPECT_EQ(editor->currentColumn(), 1);
  ASSERT_EQ(selected().size(), 1);
  EXPECT_EQ(selected()[0], editor->currentIndex());
}

// Left, Right, Home and End leave the current cell where it is. Ctrl+Home and Ctrl+End go to rows
// 0 and 5, the first and last of the six rows. PageDown also ends on row 5.
INSTANTIATE_TEST_SUITE_P(
    All, ValueListEditorCursorKeyTest,
    testing::Values(CursorMove{"Left", Qt::Key_Left, Qt::NoModifier, 2},
                    CursorMove{"Right", Qt::Key_Right, Qt::NoModifier, 2},
                    CursorMove{"Up", Qt::Key_Up, Qt::NoModifier, 1},
                    CursorMove{"Down", Qt::Key_Down, Qt::NoModifier, 3},
                    CursorMove{"Home", Qt::Key_Home, Qt::NoModifier, 2},
                    CursorMove{"End", Qt::Key_End, Qt::NoModifier, 2},
                    CursorMove{"CtrlHome", Qt::Key_Home, Qt::ControlModifier, 0},
                    CursorMove{"CtrlEnd", Qt::Key_End, Qt::ControlModifier, 5},
                    CursorMove{"PageDown", Qt::Key_PageDown, Qt::NoModifier, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValueListEditorCursorTest, ClickOnAKeyMovesNothing) {
  const QRect key = editor->visualRect(editor->model()->index(4, 0));
  // A single click and a double click on situação's key in row 4 must not move the current cell
  // off row 2 and must not open an editor.
  QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, key.center());
  QTest::mouseDClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, key.center());

  EXPECT_EQ(editor->currentRow(), 2);
  EXPECT_EQ(editor->currentColumn(), 1);
  ASSERT_EQ(selected().size(), 1);
  EXPECT_EQ(selected()[0], editor->currentIndex());
  EXPECT_EQ(cellEditor(4, 0), nullptr);
}

TEST_F(ValueListEditorCursorTest, ACurrentCellPutOnAKeyGoesToItsValue) {
  // Even a direct call that puts the current cell in column 0 is redirected to the value cell of
  // the same row.
  editor->setCurrentCell(3, 0);
  EXPECT_EQ(editor->currentRow(), 3);
  EXPECT_EQ(editor->currentColumn(), 1);
  ASSERT_EQ(selected().size(), 1);
  EXPECT_EQ(selected()[0].column(), 1);
}

TEST_F(ValueListEditorCursorTest, SelectionShowsOnlyWhileTheGridHasTheFocus) {
  auto* other = new QLineEdit(&window);
  other->show();
  ASSERT_EQ(selected().size(), 1);

  // Giving focus to another widget clears the selection but keeps the current cell; when the grid
  // regains focus, that cell is selected again.
  other->setFocus();
  EXPECT_TRUE(selected().isEmpty());
  EXPECT_EQ(editor->currentRow(), 2) << "the current cell is kept";

  editor->setFocus();
  ASSERT_EQ(selected().size(), 1);
  EXPECT_EQ(selected()[0], editor->model()->index(2, 1));
}

// The editor as the window's stored layout builds it through uic: rows from
// setRowCount and setItem, header items replaced, a value cell without item.
class ValueListEditorFromLayoutTest : public testing::Test {
 protected:
  // setupUi creates the grid as a child of window under its object name, so the tests find it with
  // findChild.
  void SetUp() override { form.setupUi(&window); }

  QWidget window;
  Ui::EditorLayout form;
};

TEST_F(ValueListEditorFromLayoutTest, ReadsAndWritesLayoutRows) {
  TValueListEditor* editor = window.findChild<TValueListEditor*>(QStringLiteral("ValueListEditor2"));
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->rowCount(), 3);
  ASSERT_EQ(editor->item(1, 1), nullptr) << "the layout left cStat's value without an item";

  EXPECT_EQ(editor->value(QStringLiteral("VERAPLIC")), QStringLiteral("SVRS2012"));
  // A value cell that has no item reads as empty, both by key and by row.
  EXPECT_EQ(editor->value(QStringLiteral("CStat")), QString());
  EXPECT_EQ(editor->valueAt(1), QString());

  // Writing by key must fill the cell that had no item, and writing by row must overwrite row 2;
  // neither may add a row. The lookup of xmotivo below finds row 2's key by ignoring case.
  editor->setValue(QStringLiteral("CStat"), QStringLiteral("217"));
  editor->setValueAt(2, QStringLiteral("Rejeição"));

  EXPECT_EQ(editor->rowCount(), 3);
  EXPECT_EQ(editor->value(QStringLiteral("cStat")), QStringLiteral("217"));
  EXPECT_EQ(editor->value(QStringLiteral("xmotivo")), QStringLiteral("Rejeição"));
  EXPECT_EQ(editor->keyAt(1), QStringLiteral("cStat"));
}

TEST_F(ValueListEditorFromLayoutTest, LayoutKeysAreNotEditable) {
  auto* editor = window.findChild<TValueListEditor*>(QStringLiteral("ValueListEditor2"));
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->item(0, 0)->flags() & Qt::ItemIsEditable) << "uic's items carry the editable flag";
  window.show();
  // Although uic marks the key item editable, edit() must not open an editor on it.
  editor->edit(editor->model()->index(0, 0));
  EXPECT_EQ(editor->indexWidget(editor->model()->index(0, 0)), nullptr);
  editor->edit(editor->model()->index(1, 1));
  EXPECT_NE(editor->indexWidget(editor->model()->index(1, 1)), nullptr) << "a value cell without item still edits";
}

}  // namespace
