/*
 * Routes every file dialog and message box through a test seam: two static answer functions that,
 * while set, are called in place of showing anything. FileDialogBase::run builds a
 * FileDialogRequest from its properties and either passes it to the file answer or shows the
 * dialog that CreateFileDialog builds. FileFileName changes only when a path is chosen. MessageBox
 * builds its request from the caller's text and flags, and CreateMessageBox turns the flags into
 * buttons, icon and default button. MessageBoxAnswer maps the standard button clicked back to an
 * ID value. DialogSeam::reset empties both answers, so real dialogs show again.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// An empty function here means run() shows a real QFileDialog.
std::function<std::optional<QString>(const FileDialogRequest&)>& fileDialogAnswer() {
  static std::function<std::optional<QString>(const FileDialogRequest&)> answer;
  return answer;
}

// An empty function here means MessageBox() shows a real QMessageBox.
std::function<int(const MessageBoxRequest&)>& messageBoxAnswer() {
  static std::function<int(const MessageBoxRequest&)> answer;
  return answer;
}

// The active window may itself be null, giving a parentless dialog.
QWidget* ownerOrActiveWindow(QWidget* parent) {
  return parent ? parent : QApplication::activeWindow();
}

// The buttons of each MB_ type, in the order the box shows them.
struct ButtonSet {
  std::array<QMessageBox::StandardButton, 3> buttons;
  int count;
  int whenClosed;  // the answer when the box is closed without a button
};

// The low four bits choose the set; MB_OK and any unknown value give a lone OK. For example 0x34
// (MB_YESNO | MB_ICONWARNING) masks to 0x4: Yes and No, and closing answers IDNO.
ButtonSet buttonSet(unsigned flags) {
  using B = QMessageBox;
  switch (flags & 0xFu) {
    case MB_OKCANCEL: return {{B::Ok, B::Cancel, B::NoButton}, 2, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {{B::Abort, B::Retry, B::Ignore}, 3, IDABORT};
    case MB_YESNOCANCEL: return {{B::Yes, B::No, B::Cancel}, 3, IDCANCEL};
    case MB_YESNO: return {{B::Yes, B::No, B::NoButton}, 2, IDNO};
    case MB_RETRYCANCEL: return {{B::Retry, B::Cancel, B::NoButton}, 2, IDCANCEL};
    default: return {{B::Ok, B::NoButton, B::NoButton}, 1, IDOK};
  }
}

// Bits 4 to 7 choose the icon: 0x34 masks to 0x30, which is Warning.
QMessageBox::Icon icon(unsigned flags) {
  switch (flags & 0xF0u) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

}  // namespace

void DialogSeam::answerFileDialogs(std::function<std::optional<QString>(const FileDialogRequest&)> answer) {
  fileDialogAnswer() = std::move(answer);
}

void DialogSeam::answerMessageBoxes(std::function<int(const MessageBoxRequest&)> answer) {
  messageBoxAnswer() = std::move(answer);
}

void DialogSeam::reset() {
  fileDialogAnswer() = nullptr;
  messageBoxAnswer() = nullptr;
}

// Parts are taken in pairs, description then patterns, so an odd trailing part is ignored.
// "XML|*.xml;*.XML" gives "XML (*.xml *.XML)". A pair whose patterns are empty after splitting on
// ';' is dropped.
QStringList NameFiltersFromFilter(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    const QString patterns =
        parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' ')).simplified();
    if (patterns.isEmpty()) continue;
    const QString suffix = QLatin1Char('(') + patterns + QLatin1Char(')');
    // A description that already ends with "(patterns)" is kept as it is, so the suffix is not
    // doubled.
    if (description.endsWith(suffix)) {
      result << description;
    } else if (description.isEmpty()) {
      result << suffix;
    } else {
      result << description + QLatin1Char(' ') + suffix;
    }
  }
  return result;
}

std::unique_ptr<QFileDialog> CreateFileDialog(const FileDialogRequest& request, QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  const bool save = request.kind == FileDialogRequest::Save;
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog->setDefaultSuffix(request.defaultExt);
  if (!request.nameFilters.isEmpty()) dialog->setNameFilters(request.nameFilters);
  if (!request.initialDir.isEmpty()) dialog->setDirectory(request.initialDir);
  // A name with a folder also moves the dialog to that folder.
  if (!request.proposedName.isEmpty()) dialog->selectFile(request.proposedName);
  return dialog;
}

FileDialogBase::FileDialogBase(FileDialogRequest::Kind kind, QObject* parent)
    : QObject(parent), kind_(kind) {}

FileDialogRequest FileDialogBase::request() const {
  QString ext = defaultExt_;
  // Only one leading dot is removed, so "..xml" keeps one.
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  return {kind_, fileName_, initialDir_, ext, NameFiltersFromFilter(filter_)};
}

bool FileDialogBase::run(QWidget* parent) {
  const FileDialogRequest asked = request();
  std::optional<QString> chosen;
  // A copy, so an answer that resets the seam does not destroy itself.
  if (const auto answer = fileDialogAnswer()) {
    chosen = answer(asked);
  } else {
    const auto dialog = CreateFileDialog(asked, ownerOrActiveWindow(parent));
    // The dialog is in single-file mode, so the first selected file is the chosen one.
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
      chosen = dialog->selectedFiles().constFirst();
  }
  if (!chosen) return false;
  fileName_ = *chosen;
  return true;
}

TSaveDialog::TSaveDialog(QObject* parent) : FileDialogBase(FileDialogRequest::Save, parent) {}

TOpenDialog::TOpenDialog(QObject* parent) : FileDialogBase(FileDialogRequest::Open, parent) {}

std::unique_ptr<QMessageBox> CreateMessageBox(const MessageBoxRequest& request, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setIcon(icon(request.flags));
  box->setWindowTitle(request.caption);
  box->setTextFormat(Qt::PlainText);
  box->setText(request.text);
  const ButtonSet set = buttonSet(request.flags);
  QMessageBox::StandardButtons buttons;
  for (int i = 0; i < set.count; ++i) buttons |= set.buttons[i];
  box->setStandardButtons(buttons);
  // Bits 8 to 11 give the default index, clamped to the last button shown. MB_DEFBUTTON3 (index 2)
  // with MB_OKCANCEL (two buttons) becomes index 1, Cancel.
  const int defaultIndex = std::min(static_cast<int>((request.flags >> 8) & 0xFu), set.count - 1);
  box->setDefaultButton(set.buttons[defaultIndex]);
  return box;
}

int MessageBoxAnswer(int clickedStandardButton, unsigned flags) {
  switch (clickedStandardButton) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    // Any other value takes the close answer of the set the flags choose.
    default: return buttonSet(flags).whenClosed;
  }
}

int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned flags) {
  const MessageBoxRequest request{text, caption, flags};
  // As in run(), a copy of the answer is called, so the answer may reset the seam.
  if (const auto answer = messageBoxAnswer()) return answer(request);
  const auto box = CreateMessageBox(request, ownerOrActiveWindow(parent));
  return MessageBoxAnswer(box->exec(), flags);
}
