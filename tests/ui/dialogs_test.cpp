/*
 * Tests the dialog layer in two halves. DialogSeam is a hook that intercepts TSaveDialog,
 * TOpenDialog and MessageBox, so a test can answer them and inspect the request each one built.
 * CreateFileDialog and CreateMessageBox turn such a request into a real Qt dialog without showing
 * it. Along the way the file checks NameFiltersFromFilter, which turns pipe-separated
 * description|pattern strings into Qt name filters, and MessageBoxAnswer, which maps a Qt button
 * back to a Windows-style ID.
 */
#include "platform/ui/Dialogs.h"
#include "qt_printers.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

class DialogSeamTest : public testing::Test {
 protected:
  // Runs after every test, even one whose assertions failed, so answers installed by one test can
  // never reach the next.
  void TearDown() override { DialogSeam::reset(); }

  // Answers every file dialog with the next of answers and records what it
  // was asked.
  void answerFiles(std::vector<std::optional<QString>> answers) {
    // The lambda owns its own copy of answers. The Nth dialog gets answers[N-1] because asked has
    // just grown to N. A dialog beyond the end of the list makes at() throw std::out_of_range.
    DialogSeam::answerFileDialogs([this, answers = std::move(answers)](const FileDialogRequest& r) {
      asked.push_back(r);
      return answers.at(asked.size() - 1);
    });
  }

  QObject owner;
  // Every FileDialogRequest the seam was handed, in order; answerFiles also uses its size to pick
  // the next answer.
  std::vector<FileDialogRequest> asked;
};

TEST_F(DialogSeamTest, SaveDialogReportsItsSettingsAndTakesTheChosenPath) {
  TSaveDialog dialog(&owner);
  // The extension is given with its leading dot, but the request must carry "xml" without it, as
  // the defaultExt check below shows.
  dialog.setDefaultExt(QStringLiteral(".xml"));
  // Only the description part of this filter reaches the request's nameFilters.
  dialog.setFilter(QStringLiteral("Arquivos XML (*.xml)|*.xml"));
  dialog.setInitialDir(QStringLiteral("/home/usuario"));
  dialog.setFileName(QStringLiteral("20240305T140709-ConsCad.xml"));
  answerFiles({QStringLiteral("/home/usuario/escolhido.xml")});

  ASSERT_TRUE(dialog.Execute());

  EXPECT_EQ(dialog.fileName(), QStringLiteral("/home/usuario/escolhido.xml"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, FileDialogRequest::Save);
  EXPECT_EQ(asked[0].proposedName, QStringLiteral("20240305T140709-ConsCad.xml"));
  EXPECT_EQ(asked[0].initialDir, QStringLiteral("/home/usuario"));
  EXPECT_EQ(asked[0].defaultExt, QStringLiteral("xml"));
  EXPECT_EQ(asked[0].nameFilters, QStringList{QStringLiteral("Arquivos XML (*.xml)")});
}

TEST_F(DialogSeamTest, CancelKeepsTheFileName) {
  TSaveDialog save(&owner);
  TOpenDialog open(&owner);
  save.setFileName(QStringLiteral("NF-e.xml"));
  // One cancel for each dialog. Execute returns false and fileName keeps what it held before: the
  // preset name for the save dialog and an empty string for the open dialog.
  answerFiles({std::nullopt, std::nullopt});

  EXPECT_FALSE(save.Execute());
  EXPECT_FALSE(open.Execute());

  EXPECT_EQ(save.fileName(), QStringLiteral("NF-e.xml"));
  EXPECT_EQ(open.fileName(), QString());
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(DialogSeamTest, OpenDialogListsAllFilesAndStartsFromTheLastChoice) {
  TOpenDialog dialog(&owner);
  // Three runs of one dialog: a choice, a cancel, then another choice. Each request's proposedName
  // shows what the dialog remembered from the runs before it.
  answerFiles({QStringLiteral("/dados/retorno.xml"), std::nullopt, QStringLiteral("/outros/r2.xml")});

  ASSERT_TRUE(dialog.Execute());
  EXPECT_FALSE(dialog.Execute());
  ASSERT_TRUE(dialog.Execute());

  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].kind, FileDialogRequest::Open);
  EXPECT_TRUE(asked[0].nameFilters.isEmpty());
  EXPECT_TRUE(asked[0].proposedName.isEmpty());
  EXPECT_EQ(asked[1].proposedName, QStringLiteral("/dados/retorno.xml"));
  EXPECT_EQ(asked[2].proposedName, QStringLiteral("/dados/retorno.xml")) << "a cancel keeps the last choice";
  EXPECT_EQ(dialog.fileName(), QStringLiteral("/outros/r2.xml"));
}

TEST_F(DialogSeamTest, PropertiesAreReachableByName) {
  TSaveDialog dialog(&owner);
  // QObject::setProperty returns true only for a declared property, so FileName and DefaultExt
  // must be declared on the dialog class rather than stored as dynamic properties.
  EXPECT_TRUE(dialog.setProperty("FileName", QStringLiteral("NF-e.xml")));
  EXPECT_TRUE(dialog.setProperty("DefaultExt", QStringLiteral("xml")));
  EXPECT_EQ(dialog.fileName(), QStringLiteral("NF-e.xml"));
  EXPECT_EQ(dialog.property("DefaultExt").toString(), QStringLiteral("xml"));
}

TEST_F(DialogSeamTest, MessageBoxRecordsItsRequestAndReturnsTheAnswer) {
  std::vector<MessageBoxRequest> shown;
  DialogSeam::answerMessageBoxes([&](const MessageBoxRequest& r) {
    shown.push_back(r);
    return IDNO;
  });

  // The seam's answer, IDNO, comes back unchanged, even though the flags describe an error box.
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Erro ao testar campo CStat"), QStringLiteral("Atenção"), MB_ICONERROR),
            IDNO);

  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QStringLiteral("Erro ao testar campo CStat"));
  EXPECT_EQ(shown[0].caption, QStringLiteral("Atenção"));
  // The flags reach the request unchanged, as the numeric value of MB_ICONERROR.
  EXPECT_EQ(shown[0].flags, 0x10u);
}

TEST_F(DialogSeamTest, AnswerMayResetTheSeam) {
  DialogSeam::answerFileDialogs([](const FileDialogRequest&) {
    // Resetting from inside the answer removes the hook while it is still running. Execute must
    // still receive the returned path and apply it.
    DialogSeam::reset();
    return std::optional<QString>(QStringLiteral("/tmp/a.xml"));
  });
  TOpenDialog dialog(&owner);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.fileName(), QStringLiteral("/tmp/a.xml"));
}

struct FilterCase {
  const char* name;
  const char* filter;
  QStringList expected;
  friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
};

class NameFiltersTest : public testing::TestWithParam<FilterCase> {};

TEST_P(NameFiltersTest, ConvertsDelphiStyleFilters) {
  EXPECT_EQ(NameFiltersFromFilter(QString::fromUtf8(GetParam().filter)), GetParam().expected);
}

// Each description|pattern pair becomes one Qt filter. A description that already ends with its
// pattern in parentheses is kept as it is; other parentheses, as in Notas (NF-e), don't count.
// Otherwise the patterns are appended in parentheses, with ; turned into spaces, so
// Texto|*.txt;*.log gives Texto (*.txt *.log). A description with no pattern after it is dropped.
// An empty description leaves only the parentheses.
INSTANTIATE_TEST_SUITE_P(
    All, NameFiltersTest,
    testing::Values(
        FilterCase{"DescriptionNamesItsPattern", "Arquivos XML (*.xml)|*.xml", {"Arquivos XML (*.xml)"}},
        FilterCase{"BareDescription", "XML|*.xml", {"XML (*.xml)"}},
        FilterCase{"SeveralPatterns", "Texto|*.txt;*.log", {"Texto (*.txt *.log)"}},
        FilterCase{"DescriptionWithOtherParentheses", "Notas (NF-e)|*.xml", {"Notas (NF-e) (*.xml)"}},
        FilterCase{"TwoEntries", "XML (*.xml)|*.xml|Todos (*.*)|*.*", {"XML (*.xml)", "Todos (*.*)"}},
        FilterCase{"Empty", "", {}},
        FilterCase{"DescriptionWithoutPattern", "XML", {}},
        FilterCase{"TrailingDescriptionDropped", "XML|*.xml|Todos", {"XML (*.xml)"}},
        FilterCase{"EmptyDescription", "|*.xml", {"(*.xml)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileDialogTest, SaveDialogProposesTheNameInTheInitialFolder) {
  QTemporaryDir dir;
  // The request proposes a name inside an existing temporary folder. The dialog should open on
  // that folder and show the name as its selected file.
  const FileDialogRequest request{FileDialogRequest::Save, QStringLiteral("20240305T140709-ConsCad.xml"), dir.path(),
                                  QStringLiteral("xml"), {QStringLiteral("Arquivos XML (*.xml)")}};
  const auto dialog = CreateFileDialog(request, nullptr);

  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("xml"));
  EXPECT_EQ(dialog->nameFilters(), request.nameFilters);
  EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite)) << "Qt asks before replacing a file";
  // Both paths go through canonicalPath, so symbolic links in the temporary path can't make the
  // same folder compare unequal.
  EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
  EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName(), request.proposedName);
}

TEST(FileDialogTest, OpenDialogStartsInTheLastChosenFilesFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("respostas")));
  const QString last = dir.filePath(QStringLiteral("respostas/r.xml"));
  // No initial directory is given, so the open dialog must start in the folder of the last chosen
  // file; that is why the respostas subfolder has to exist.
  const FileDialogRequest request{FileDialogRequest::Open, last, QString(), QString(), {}};
  const auto dialog = CreateFileDialog(request, nullptr);

  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.filePath(QStringLiteral("respostas"))).canonicalPath());
}

struct BoxCase {
  const char* name;
  unsigned flags;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton;
  int whenClosed;
  friend void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }
};

class MessageBoxFlagsTest : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxFlagsTest, FlagsChooseIconButtonsAndAnswers) {
  const BoxCase& c = GetParam();
  // The text contains markup, so the plain-text check below shows the markup is displayed
  // literally rather than rendered.
  const auto box = CreateMessageBox({QStringLiteral("<b>texto</b>"), QStringLiteral("Atenção"), c.flags}, nullptr);

  EXPECT_EQ(box->icon(), c.icon);
  EXPECT_EQ(box->standardButtons(), c.buttons);
  EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton);
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Atenção"));
  EXPECT_EQ(box->text(), QStringLiteral("<b>texto</b>"));
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  // -1 matches no button and stands for the box being closed without one. The expected answer then
  // depends on the buttons offered: IDOK for OK alone, IDCANCEL wherever Cancel is offered, and
  // IDNO for Yes/No.
  EXPECT_EQ(MessageBoxAnswer(-1, c.flags), c.whenClosed);
}

using B = QMessageBox;
// MB_DEFBUTTON2 and MB_DEFBUTTON3 pick the second or third of the offered buttons. A default
// beyond the last button falls back to the first one, as the single-OK case shows.
INSTANTIATE_TEST_SUITE_P(
    All, MessageBoxFlagsTest,
    testing::Values(
        BoxCase{"Error", MB_ICONERROR, B::Critical, B::Ok, B::Ok, IDOK},
        BoxCase{"Plain", MB_OK, B::NoIcon, B::Ok, B::Ok, IDOK},
        BoxCase{"OkCancelQuestion", MB_OKCANCEL | MB_ICONQUESTION, B::Question, B::Ok | B::Cancel, B::Ok, IDCANCEL},
        BoxCase{"YesNoWarningSecondDefault", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, B::Warning, B::Yes | B::No,
                B::No, IDNO},
        BoxCase{"YesNoCancelInformation", MB_YESNOCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON3, B::Information,
                B::Yes | B::No | B::Cancel, B::Cancel, IDCANCEL},
        BoxCase{"DefaultPastTheLastButton", MB_OK | MB_DEFBUTTON3, B::NoIcon, B::Ok, B::Ok, IDOK}),
    [](const auto& info) { return std::string(info.param.name); });

// Each pressed button gives the Windows ID of the same name, for a button set that offers that
// button.
TEST(MessageBoxAnswerTest, ButtonsMapToWindowsAnswers) {
  EXPECT_EQ(MessageBoxAnswer(QMessageBox::Ok, MB_OKCANCEL), IDOK);
  EXPECT_EQ(MessageBoxAnswer(QMessageBox::Cancel, MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxAnswer(QMessageBox::Yes, MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxAnswer(QMessageBox::No, MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxAnswer(QMessageBox::Retry, MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(MessageBoxAnswer(QMessageBox::Abort, MB_ABORTRETRYIGNORE), IDABORT);
  EXPECT_EQ(MessageBoxAnswer(QMessageBox::Ignore, MB_ABORTRETRYIGNORE), IDIGNORE);
}

}  // namespace
