// The standard file dialogs and the application's message box, each behind
// one test seam: while a test has set an answer function, Execute() and
// MessageBox() call it instead of showing anything.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QMessageBox;
class QWidget;

// Message-box style flags and answers, with their Windows values.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_ICONHAND = MB_ICONERROR;
inline constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
inline constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// What a file dialog is asked to show.
struct FileDialogRequest {
  enum Kind { Save, Open } kind;
  QString proposedName;    // the dialog's FileName when shown
  QString initialDir;      // the dialog's InitialDir
  QString defaultExt;      // without a leading dot
  QStringList nameFilters; // Qt name filters, e.g. "Arquivos XML (*.xml)"
};

struct MessageBoxRequest {
  QString text;
  QString caption;
  unsigned flags;
};

class DialogSeam {
 public:
  // answer gets each file dialog's request and returns the chosen full path,
  // or nullopt for cancel. An empty function shows real dialogs again.
  static void answerFileDialogs(std::function<std::optional<QString>(const FileDialogRequest&)> answer);
  // answer gets each message box's request and returns the button pressed
  // (IDOK, IDCANCEL, ...). An empty function shows real boxes again.
  static void answerMessageBoxes(std::function<int(const MessageBoxRequest&)> answer);
  static void reset();
};

// Delphi-style filter "Description|*.a;*.b|Description 2|*.c" as Qt name
// filters: one per description, "Description (*.a *.b)", or the description
// alone when it already ends with its patterns in parentheses. A description
// without a pattern is dropped.
QStringList NameFiltersFromFilter(const QString& filter);

// The dialog that Execute() shows for a request, built but not shown.
std::unique_ptr<QFileDialog> CreateFileDialog(const FileDialogRequest& request, QWidget* parent);

// The settings that the save and open dialogs share.
class FileDialogBase : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString DefaultExt READ defaultExt WRITE setDefaultExt)
  Q_PROPERTY(QString FileName READ fileName WRITE setFileName)
  Q_PROPERTY(QString Filter READ filter WRITE setFilter)
  Q_PROPERTY(QString InitialDir READ initialDir WRITE setInitialDir)

 public:
  QString fileName() const { return fileName_; }
  void setFileName(const QString& name) { fileName_ = name; }
  // With or without a leading dot: "xml" and ".xml" are the same.
  QString defaultExt() const { return defaultExt_; }
  void setDefaultExt(const QString& ext) { defaultExt_ = ext; }
  QString filter() const { return filter_; }
  void setFilter(const QString& filter) { filter_ = filter; }
  QString initialDir() const { return initialDir_; }
  void setInitialDir(const QString& dir) { initialDir_ = dir; }

  // What Execute() asks for now.
  FileDialogRequest request() const;

 protected:
  FileDialogBase(FileDialogRequest::Kind kind, QObject* parent);
  bool run(QWidget* parent);

 private:
  FileDialogRequest::Kind kind_;
  QString fileName_, defaultExt_, filter_, initialDir_;
};

class TSaveDialog : public FileDialogBase {
  Q_OBJECT

 public:
  explicit TSaveDialog(QObject* parent);

  // Shows the modal save dialog, proposing FileName in InitialDir (or in
  // FileName's own folder when it names one). Qt asks before an existing file
  // is replaced, and adds DefaultExt to a name typed without a suffix. On OK
  // stores the chosen full path in FileName and returns true; on cancel
  // returns false and leaves FileName as it was.
  bool Execute(QWidget* parent = nullptr) { return run(parent); }
};

class TOpenDialog : public FileDialogBase {
  Q_OBJECT

 public:
  explicit TOpenDialog(QObject* parent);

  // Shows the modal open dialog for one existing file, listing all files when
  // Filter is empty and starting from FileName, the file last chosen, when
  // set (else from InitialDir). On OK stores the chosen full path in FileName
  // and returns true; on cancel returns false and leaves FileName as it was.
  bool Execute(QWidget* parent = nullptr) { return run(parent); }
};

// The application's modal message box: text (plain, not rich text), caption,
// and the buttons (MB_OK, MB_OKCANCEL, MB_YESNO, ...), icon (MB_ICONERROR,
// ...) and default button (MB_DEFBUTTON2, ...) of flags; other flags are
// ignored. A null parent means the active window.
// Returns the button pressed: IDOK, IDCANCEL, IDYES, IDNO, ...; closing a box
// counts as its Cancel or No button, or as OK when it has neither.
int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned flags);

// The box that MessageBox() shows for a request, built but not shown; and the
// answer MessageBox() gives when the box returns the standard button clicked
// (a QMessageBox::StandardButton, or anything else when it was closed).
std::unique_ptr<QMessageBox> CreateMessageBox(const MessageBoxRequest& request, QWidget* parent);
int MessageBoxAnswer(int clickedStandardButton, unsigned flags);
