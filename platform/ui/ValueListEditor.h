// A name=value grid: a title row "Key" / "Value", one data row per pair, the
// key column fixed and the values edited in place. The user can change values
// only: no key, menu or drag adds, removes or renames a row.
//
// The keyboard moves as in a grid editor whose key column is fixed: Tab and
// Shift+Tab leave the grid for the next and previous control of the window,
// also from a value being edited (the edit is kept); the arrow keys, Home,
// End and the page keys move among the value cells. The key column never
// holds the current cell nor the selection, and a click on a key moves
// nothing. The current cell shows as selected only while the grid or its cell
// editor has the focus, so one can tell which grid has it.
//
// Rows may also be put in as a window layout compiled by uic does it
// (setRowCount, then setItem per cell); a cell without an item reads as empty
// text. Key lookups ignore letter case (Unicode case folding) and the first
// matching row counts.
#pragma once

#include <QTableWidget>

class QModelIndex;

class TValueListEditor : public QTableWidget {
  Q_OBJECT

 public:
  explicit TValueListEditor(QWidget* parent = nullptr);

  using QAbstractItemView::edit;

  // The value of the first row whose key equals key ignoring case; empty text
  // when no row has that key.
  QString value(const QString& key) const;
  // Sets the value of the first row whose key equals key ignoring case; when
  // no row has that key, appends a row with key and value.
  void setValue(const QString& key, const QString& value);

  // Rows by position, 0 to rowCount() - 1. Reading a row out of range gives
  // empty text; writing one does nothing.
  QString keyAt(int row) const;
  QString valueAt(int row) const;
  void setValueAt(int row, const QString& value);
  // The row of the first key equal to key ignoring case, or -1.
  int findRow(const QString& key) const;

  void addRow(const QString& key, const QString& value);

  void setKeyColumnWidth(int pixels);
  int keyColumnWidth() const;

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};
