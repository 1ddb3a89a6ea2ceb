// The main window and the module-level state that its commands share.
//
// Everything here lives on the GUI thread.
#pragma once

#include "platform/xml/ref.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

namespace consCad_v200 {
class IXMLTConsCad;
}
namespace retConsCad_v200 {
class IXMLTRetConsCad;
}
namespace Ui {
class TForm1;
}
class QByteArray;
class QLabel;
class TOpenDialog;
class TSaveDialog;
class TValueListEditor;

// The window, once start-up has created it; null before and after.
class TForm1;
extern TForm1* Form1;
// The current request: empty until "1.Novo" or a successful "Abrir".
extern Ref<consCad_v200::IXMLTConsCad> ConsCadDoc;
// The current response: empty until a successful "Abrir" on the response tab.
extern Ref<retConsCad_v200::IXMLTRetConsCad> RetConsCadDoc;
// The document-type name that the save message names.
extern QString DocTypeName;

// End of the program: releases ConsCadDoc, then RetConsCadDoc, then clears
// DocTypeName. Runs after the window is gone and before the XML layer goes.
void FinalizeUnit1();

// Decodes jpeg with libjpeg and shows it in label. A picture that cannot be
// decoded leaves the label as it was; returns whether it was shown.
bool ShowJpeg(QLabel* label, const QByteArray& jpeg);

// The main window, built from its stored layout Unit1.ui. Every component
// keeps its designer name as its objectName and is owned by the window.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Adds a log line to Memo1: the date-time text of Now(), then message as it
  // is (every message begins with " - "); the caret goes to its end, and the
  // log shows it.
  void Log(const QString& message);

  // The window's 57 components in its component order: every widget of the
  // layout, then SaveDialog1 and OpenDialog1.
  const QList<QObject*>& components() const { return components_; }
  // The component of that objectName, or null.
  QObject* component(const QString& name) const;

 public slots:
  void Button10Click();  // "1.Novo"
  void Button2Click();   // "2.Salvar" (Button11)
  void Button12Click();  // "Abrir" on the request tab
  void Button3Click();   // "Abrir" on the response tab
  void Button1Click();   // "Testa Retorno"
  // "Limpar Campos" (Button14 and Button4): the request tab to the front and
  // every value of every editor "0". Keys, rows, memos, browser view and
  // documents stay as they are.
  void Button5Click();
  // Guidance texts: each replaces Memo3's content with its fixed lines. No
  // control is wired to them.
  void Button6MouseMove();  // schema validation, 6 lines
  void Button1MouseMove();  // keeping the XML files small, 7 lines
  void Button4MouseMove();  // the DANFE, 12 lines

 private:
  std::unique_ptr<Ui::TForm1> ui;
  TSaveDialog* SaveDialog1;
  TOpenDialog* OpenDialog1;
  QList<QObject*> components_;
};
