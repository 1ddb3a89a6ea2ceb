// A read-only view that shows a local file as a web browser shows XML:
// indented, with tags, attribute names, attribute values, text and comments
// in distinct colours. A file that is not well-formed XML is shown as plain
// text; a file that cannot be read is shown as a one-line message.
//
// Only the first kShownBytes of a file are read and shown; when the file is
// longer, a plain notice at the end says that the rest is not shown. Parsing
// never reaches another file or the network: no external entity, DTD or
// stylesheet is loaded.
#pragma once

#include <QTextBrowser>

class TWebBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  static constexpr qint64 kShownBytes = qint64{1} << 20;

  explicit TWebBrowser(QWidget* parent = nullptr);

  // Shows fileName, a local file name (not a URL). Never throws.
  void Navigate(const QString& fileName);
  // The name last given to Navigate; empty while the view is blank.
  QString currentFile() const;

 private:
  QString currentFile_;
};
