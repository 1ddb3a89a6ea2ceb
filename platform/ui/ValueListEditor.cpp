#include "platform/ui/ValueListEditor.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

constexpr int kKeyColumn = 0;
constexpr int kValueColumn = 1;

// Gives the key column no editor at all, so neither a trigger, a persistent
// editor nor an item that a layout marked editable can rename a row.
class NoEditorDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
    return nullptr;
  }
};

}  // namespace

TValueListEditor::TValueListEditor(QWidget* parent) : QTableWidget(0, 2, parent) {
  setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
  verticalHeader()->hide();
  // Rows as high as a line of text with a little room, as a grid editor has
  // them, rather than the style's taller default.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setSectionsMovable(false);
  setItemDelegateForColumn(kKeyColumn, new NoEditorDelegate(this));
  setTabKeyNavigation(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setSortingEnabled(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

bool TValueListEditor::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (index.isValid() && index.column() != kValueColumn) return false;
  return QTableWidget::edit(index, trigger, event);
}

QModelIndex TValueListEditor::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  const QModelIndex index = QTableWidget::moveCursor(cursorAction, modifiers);
  return index.isValid() ? index.siblingAtColumn(kValueColumn) : index;
}

QItemSelectionModel::SelectionFlags TValueListEditor::selectionCommand(const QModelIndex& index,
                                                                       const QEvent* event) const {
  if (index.isValid() && index.column() != kValueColumn) return QItemSelectionModel::NoUpdate;
  return QTableWidget::selectionCommand(index, event);
}

void TValueListEditor::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableWidget::currentChanged(current, previous);
  // Whatever put it on a key (a drag, a caller), the value of that row is
  // the current cell.
  if (current.isValid() && current.column() != kValueColumn)
    selectionModel()->setCurrentIndex(current.siblingAtColumn(kValueColumn), QItemSelectionModel::ClearAndSelect);
}

void TValueListEditor::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Tab and Shift+Tab in a cell editor ask for the next or previous cell;
  // here they leave the grid, as they do from the grid itself.
  if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
    QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
    return;
  }
  QTableWidget::closeEditor(editor, hint);
}

void TValueListEditor::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && index.column() != kValueColumn) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }
  QTableWidget::mousePressEvent(event);
}

void TValueListEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid() && index.column() != kValueColumn) {
    event->accept();
    return;
  }
  QTableWidget::mouseDoubleClickEvent(event);
}

// Only the grid that has the focus shows a selected cell: the selection goes
// when the focus leaves the grid (for its own cell editor too, which covers
// the cell) and comes back on the current cell with the focus.
void TValueListEditor::focusInEvent(QFocusEvent* event) {
  QTableWidget::focusInEvent(event);
  if (currentIndex().isValid())
    selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void TValueListEditor::focusOutEvent(QFocusEvent* event) {
  QTableWidget::focusOutEvent(event);
  clearSelection();
}

int TValueListEditor::findRow(const QString& key) const {
  const int rows = rowCount();
  for (int row = 0; row < rows; ++row) {
    if (QString::compare(keyAt(row), key, Qt::CaseInsensitive) == 0) return row;
  }
  return -1;
}

QString TValueListEditor::value(const QString& key) const { return valueAt(findRow(key)); }

void TValueListEditor::setValue(const QString& key, const QString& value) {
  const int row = findRow(key);
  if (row < 0) {
    addRow(key, value);
  } else {
    setValueAt(row, value);
  }
}

QString TValueListEditor::keyAt(int row) const {
  const QTableWidgetItem* cell = (row >= 0 && row < rowCount()) ? item(row, kKeyColumn) : nullptr;
  return cell ? cell->text() : QString();
}

QString TValueListEditor::valueAt(int row) const {
  const QTableWidgetItem* cell = (row >= 0 && row < rowCount()) ? item(row, kValueColumn) : nullptr;
  return cell ? cell->text() : QString();
}

void TValueListEditor::setValueAt(int row, const QString& value) {
  if (row < 0 || row >= rowCount()) return;
  if (QTableWidgetItem* cell = item(row, kValueColumn)) {
    cell->setText(value);
  } else {
    setItem(row, kValueColumn, new QTableWidgetItem(value));
  }
}

void TValueListEditor::addRow(const QString& key, const QString& value) {
  const int row = rowCount();
  setRowCount(row + 1);
  auto* keyCell = new QTableWidgetItem(key);
  keyCell->setFlags(keyCell->flags() & ~Qt::ItemIsEditable);
  setItem(row, kKeyColumn, keyCell);
  setItem(row, kValueColumn, new QTableWidgetItem(value));
}

void TValueListEditor::setKeyColumnWidth(int pixels) { setColumnWidth(kKeyColumn, pixels); }

int TValueListEditor::keyColumnWidth() const { return columnWidth(kKeyColumn); }
