#include "app/Unit1.h"

#include "app/FieldCleaning.h"
#include "documents/consCad_fields.h"
#include "documents/consCad_v200.h"
#include "documents/retConsCad_fields.h"
#include "documents/retConsCad_v200.h"
#include "platform/xml/xmldocument.h"
#include "platform/ui/DateTimeText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/JpegImage.h"
#include "platform/ui/StrToInt.h"
#include "platform/ui/ValueListEditor.h"
#include "platform/ui/WebBrowser.h"
#include "status/Validacao_NFe.h"
#include "ui_Unit1.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStringView>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

TForm1* Form1 = nullptr;
Ref<consCad_v200::IXMLTConsCad> ConsCadDoc;
Ref<retConsCad_v200::IXMLTRetConsCad> RetConsCadDoc;
QString DocTypeName = QStringLiteral("Consulta ao cadastro de contribuintes do ICMS");

void FinalizeUnit1() {
  ConsCadDoc.reset();
  RetConsCadDoc.reset();
  DocTypeName.clear();
}

// The pictures live in a static library, whose resource initialiser the
// linker would drop unless something refers to it. Outside any namespace, as
// Q_INIT_RESOURCE requires.
static int registerPictures() {
  Q_INIT_RESOURCE(pictures);
  return 0;
}

bool ShowJpeg(QLabel* label, const QByteArray& jpeg) {
  const QImage image = DecodeJpeg(jpeg);
  if (image.isNull()) return false;
  label->setPixmap(QPixmap::fromImage(image));
  return true;
}

namespace {

void showPicture(QLabel* label, const QString& resource) {
  QFile file(resource);
  if (file.open(QIODevice::ReadOnly)) ShowJpeg(label, file.readAll());
}

void setPixelSize(QWidget* widget, int pixels) {
  QFont font = widget->font();
  font.setPixelSize(pixels);
  widget->setFont(font);
}

void replaceLines(QPlainTextEdit* memo, std::initializer_list<QStringView> lines) {
  memo->clear();
  for (QStringView line : lines) memo->appendPlainText(line.toString());
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>()) {
  [[maybe_unused]] static const int picturesRegistered = registerPictures();

  // The window font (uic cannot give one in pixels) and background go on
  // before setupUi, so every child inherits them as it is made rather than
  // having them pushed down to it afterwards.
  QFont windowFont(QStringLiteral("MS Sans Serif"));
  windowFont.setPixelSize(11);
  setFont(windowFont);
  QPalette buttonFace = palette();
  buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
  setPalette(buttonFace);

  ui->setupUi(this);
  move(184, 21);
  setPixelSize(ui->Label2, 32);
  setPixelSize(ui->Label3, 32);
  setPixelSize(ui->GroupBox6, 13);
  showPicture(ui->Image1, QStringLiteral(":/pictures/Image1.jpg"));
  showPicture(ui->Image3, QStringLiteral(":/pictures/Image3.jpg"));

  // A page control of one page has nothing to switch: Tab goes from an
  // editor straight to the next control.
  for (QTabWidget* pages : {ui->PageControl26, ui->PageControl1, ui->PageControl2, ui->PageControl3})
    pages->tabBar()->setFocusPolicy(Qt::NoFocus);
  // The tabs' scroll buttons, where the captions do not fit, are for the
  // mouse: the arrow keys on the tabs reach every page.
  for (QToolButton* scroll : ui->PageControl25->tabBar()->findChildren<QToolButton*>())
    scroll->setFocusPolicy(Qt::NoFocus);

  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->setDefaultExt(QStringLiteral("xml"));
  SaveDialog1->setFileName(QStringLiteral("NF-e.xml"));
  SaveDialog1->setFilter(QStringLiteral("Arquivos XML (*.xml)|*.xml"));
  SaveDialog1->setInitialDir(QDir::homePath());  // there is no drive C
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));

  components_ = {
      ui->PageControl25,
      ui->TabSheet98, ui->Panel3, ui->WebBrowser1, ui->Memo3, ui->Memo1,
      ui->Panel2, ui->Label6, ui->Label4, ui->Image1, ui->Label2, ui->Label3, ui->Label7, ui->Image3, ui->Label8,
      ui->TabSheet86, ui->ValueListEditor76, ui->PageControl26, ui->TabSheet87, ui->ValueListEditor77,
      ui->Panel4, ui->Button10, ui->Button12, ui->Button11, ui->Button14,
      ui->TabSheet2, ui->ValueListEditor1, ui->PageControl1, ui->TabSheet3, ui->ValueListEditor2,
      ui->PageControl2, ui->TabSheet4, ui->ValueListEditor3, ui->PageControl3, ui->TabSheet5, ui->ValueListEditor4,
      ui->Panel1, ui->Button3, ui->Button1, ui->Button4,
      ui->TabSheet1, ui->GroupBox6, ui->Label34, ui->Memo2, ui->Label25, ui->Label26, ui->Label31, ui->Label27,
      ui->Label28, ui->Label30, ui->Label10, ui->Label9, ui->Edit3, ui->Label11, ui->Edit4,
      SaveDialog1, OpenDialog1,
  };

  connect(ui->Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
  connect(ui->Button11, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(ui->Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
  connect(ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(ui->Button14, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(ui->Button4, &QPushButton::clicked, this, &TForm1::Button5Click);
}

TForm1::~TForm1() = default;

QObject* TForm1::component(const QString& name) const {
  for (QObject* c : components_) {
    if (c->objectName() == name) return c;
  }
  return nullptr;
}

void TForm1::Log(const QString& message) {
  ui->Memo1->appendPlainText(DateTimeToText(Now()) + message);
  // The caret goes to the end of the new line and the log scrolls to it, as
  // a memo's added line does, wherever the user had scrolled or clicked: on
  // its own the memo follows a new line only while the last one is whole in
  // view. While the log's tab is hidden, the memo brings the caret into view
  // when it is shown again.
  ui->Memo1->moveCursor(QTextCursor::End);
  ui->Memo1->ensureCursorVisible();
}

namespace {

const QString kNovoOk = QStringLiteral(
    " - Consulta ao cadastro de contribuintes do ICMS gerada com Sucesso! Clique em \"Salvar\" para gerar o "
    "arquivo XML referente a Consulta ao cadastro de contribuintes do ICMS criado");
const QString kNovoFailed = QStringLiteral(" - Erro ao tentar gerar Consulta ao cadastro de contribuintes do ICMS!");
const QString kSaveFailed = QStringLiteral(" - Erro ao tentar Salvar Nota Fiscal Eletronica!");
const QString kLoaded =
    QStringLiteral(" - Arquivo de Consulta ao cadastro de contribuintes do ICMS carregado com sucesso!");
const QString kLoadFailed = QStringLiteral(
    " - Erro ao tentar carregar arquivo de Consulta ao cadastro de contribuintes do ICMS! Selecione a op\u00E7\u00E3o "
    "\"Validar\" para mais informa\u00E7\u00F5es");

QString fromDoc(const std::u16string& text) { return QString::fromStdU16String(text); }
std::u16string toDoc(const QString& text) { return text.toStdU16String(); }

// The text of a node as the file holds it, without adding the empty text
// node that the element accessors give an element without content.
QString textAsLoaded(const Ref<IXMLNode>& node) {
  if (!node || (node->nodeType() == TNodeType::Element && !node->hasChildNodes())) return QString();
  return fromDoc(node->text());
}

// A value read for a row of an editor, written only once every read succeeded.
struct RowValue {
  TValueListEditor* editor;
  QString key;
  QString value;
};
void writeRows(const std::vector<RowValue>& rows) {
  for (const RowValue& r : rows) r.editor->setValue(r.key, r.value);
}

// The rows that "1.Novo" cleans and writes, in this order: each is cleaned
// as a field of its kind, cut to its longest length, and written into the
// request when something is left. CNPJ and CPF are never written.
struct NewRequestRow {
  TValueListEditor* Ui::TForm1::*editor;
  const char16_t* key;
  FieldKind kind;
  int maxLen;
};
constexpr NewRequestRow kNewRequestRows[] = {
    {&Ui::TForm1::ValueListEditor76, u"versao", u'N', 4},
    {&Ui::TForm1::ValueListEditor77, u"xServ", u'C', 8},
    {&Ui::TForm1::ValueListEditor77, u"UF", u'C', 2},
    {&Ui::TForm1::ValueListEditor77, u"IE", u'C', 14},
};

// Writes value with the setter of the request's field of that key: the
// root's attribute, or an element of infCons, which the first such write
// makes.
void writeRequestField(consCad_v200::IXMLTConsCad& root, std::u16string_view key, const std::u16string& value) {
  for (const auto& field : consCad_v200::rootFields) {
    if (field.key == key) return field.writeTo(root, value);
  }
  for (const auto& field : consCad_v200::infConsFields) {
    if (field.key == key) return field.writeTo(*root.Get_infCons(), value);
  }
  throw EXMLDocError("The request has no field of that name");
}

}  // namespace

void TForm1::Button10Click() {
  try {
    ConsCadDoc = consCad_v200::NewConsCad();
    ConsCadDoc->ownerDocument()->setEncoding(u"UTF-8");
    for (const NewRequestRow& row : kNewRequestRows) {
      TValueListEditor* editor = ui.get()->*row.editor;
      const QString key = QString::fromUtf16(row.key);
      if (CleanField(editor, key, row.kind, row.maxLen))
        writeRequestField(*ConsCadDoc, row.key, toDoc(editor->value(key)));
    }
    Log(kNovoOk);
  } catch (...) {
    Log(kNovoFailed);
  }
}

void TForm1::Button2Click() {
  try {
    SaveDialog1->setFileName(Now().toString(QStringLiteral("yyyyMMdd'T'HHmmss")) + QStringLiteral("-ConsCad.xml"));
    if (!SaveDialog1->Execute(this)) return;
    const QString fileName = SaveDialog1->fileName();
    ui->PageControl25->setCurrentIndex(0);
    if (!ConsCadDoc) throw EXMLDocError("There is no request to save");
    ConsCadDoc->ownerDocument()->saveToFile(toDoc(fileName));
    ui->WebBrowser1->Navigate(fileName);
    Log(QStringLiteral(" - Arquivo de ") + DocTypeName + QStringLiteral("(") + fileName +
        QStringLiteral(") salvo com sucesso!"));
  } catch (...) {
    Log(kSaveFailed);
  }
}

void TForm1::Button12Click() {
  try {
    if (!OpenDialog1->Execute(this)) return;
    const QString fileName = OpenDialog1->fileName();
    ui->PageControl25->setCurrentIndex(0);
    Ref<consCad_v200::IXMLTConsCad> loaded = consCad_v200::LoadConsCad(toDoc(fileName));

    // Read by the rows' keys without creating anything, so that saving the
    // request again writes what the file held. No list: every row empty.
    std::vector<RowValue> rows;
    auto readRows = [&rows](TValueListEditor* editor, const Ref<IXMLNodeList>& nodes) {
      for (int i = 0, n = editor->rowCount(); i < n; ++i) {
        const QString key = editor->keyAt(i);
        rows.push_back({editor, key, nodes ? textAsLoaded(nodes->find(toDoc(key))) : QString()});
      }
    };
    readRows(ui->ValueListEditor76, loaded->attributeNodes());
    Ref<IXMLNode> infCons = loaded->childNodes()->find(u"infCons");
    readRows(ui->ValueListEditor77, infCons ? infCons->childNodes() : nullptr);

    ConsCadDoc = loaded;
    writeRows(rows);
    ui->WebBrowser1->Navigate(fileName);
    Log(kLoaded);
  } catch (...) {
    Log(kLoadFailed);
  }
}

void TForm1::Button3Click() {
  using namespace retConsCad_v200;
  try {
    if (!OpenDialog1->Execute(this)) return;
    const QString fileName = OpenDialog1->fileName();
    ui->PageControl25->setCurrentIndex(0);
    Ref<IXMLTRetConsCad> loaded = LoadRetConsCad(toDoc(fileName));

    std::vector<RowValue> rows;
    auto readRows = [&rows](TValueListEditor* editor, const auto& fields, auto& node) {
      for (const auto& field : fields)
        rows.push_back({editor, QString::fromUtf16(field.key), fromDoc(field.readFrom(node))});
    };
    readRows(ui->ValueListEditor1, rootFields, *loaded);
    Ref<IXMLInfCons> infCons = loaded->Get_infCons();
    readRows(ui->ValueListEditor2, infConsFields, *infCons);

    // A response without a taxpayer record (every rejection) empties the
    // record and address editors rather than leaving another taxpayer's there.
    Ref<IXMLInfCad> record;
    try {
      record = infCons->Get_infCad()->Get_Item(0);
    } catch (const EListError&) {
    }
    if (record) {
      readRows(ui->ValueListEditor3, infCadFields, *record);
      readRows(ui->ValueListEditor4, enderFields, *record->Get_ender());
    } else {
      for (TValueListEditor* editor : {ui->ValueListEditor3, ui->ValueListEditor4})
        for (int i = 0, n = editor->rowCount(); i < n; ++i) rows.push_back({editor, editor->keyAt(i), QString()});
    }

    RetConsCadDoc = loaded;
    writeRows(rows);
    ui->WebBrowser1->Navigate(fileName);
    Log(kLoaded);
  } catch (...) {
    Log(kLoadFailed);
  }
}

void TForm1::Button1Click() {
  const QString caption = QStringLiteral("Aten\u00E7\u00E3o");
  std::optional<int32_t> code;
  QString message;
  try {
    code = StrToInt(ui->ValueListEditor2->value(QStringLiteral("CStat")));
    message = QString::fromStdU16String(Validacao_NFe::StatusMessage(*code));
  } catch (...) {
    MessageBox(this, QStringLiteral("Erro ao testar campo CStat"), caption, MB_ICONERROR);
    return;
  }
  MessageBox(this, QStringLiteral("cStat %1: %2").arg(*code).arg(message), caption, MB_ICONINFORMATION);
}

void TForm1::Button5Click() {
  ui->PageControl25->setCurrentIndex(1);
  // By class name, not by cast: a class derived from the editor is skipped.
  for (QObject* c : components_) {
    if (QLatin1StringView(c->metaObject()->className()).compare(QLatin1StringView("TValueListEditor"),
                                                                Qt::CaseInsensitive) != 0)
      continue;
    auto* editor = static_cast<TValueListEditor*>(c);
    for (int row = 0; row < editor->rowCount(); ++row) editor->setValue(editor->keyAt(row), QStringLiteral("0"));
  }
}

void TForm1::Button6MouseMove() {
  replaceLines(ui->Memo3, {
      u"d) Validação de Schema",
      u"",
      u"Para garantir minimamente a integridade das informações prestadas e a correta formação",
      u"dos arquivos XML, o contribuinte deverá submeter o arquivo da NF-e e as demais",
      u"mensagens XML para validação pelo Schema do XML (XSD \u2013 XML Schema Definition),",
      u"disponibilizado pela Secretaria de Fazenda Estadual, antes de seu envio.",
  });
}

void TForm1::Button1MouseMove() {
  replaceLines(ui->Memo3, {
      u"Para reduzir o tamanho final do arquivo XML da NF-e alguns cuidados de programação deverão ser assumidos:",
      u"",
      u"- não incluir \"zeros não significativos\" para campos numéricos;",
      u"- não incluir \"espaços\" no início ou no final de campos numéricos e alfanuméricos;",
      u"- não incluir comentários no arquivo XML;",
      u"- não incluir anotação e documentação no arquivo XML (TAG annotation e TAG documentation);",
      u"- não incluir caracteres de formatação no arquivo XML (\"line-feed\", \"carriage return\", \"tab\", "
      u"caractere de \"espaço\" entre as TAGs).",
  });
}

void TForm1::Button4MouseMove() {
  replaceLines(ui->Memo3, {
      u"Para acobertar o trânsito da mercadoria será impressa uma representação gráfica simplificada da NF-e,",
      u"intitulada DANFE (Documento Auxiliar da NF-e), em papel comum, geralmente em única via, que conterá "
      u"impressos,",
      u"em destaque, a chave de acesso e o código de barras linear tomando-se por referência o padrão CODE-128C,",
      u"para facilitar e agilizar a consulta da NF-e na Internet e a respectiva confirmação de informações ",
      u"pelas unidades fiscais e contribuintes destinatários.",
      u"",
      u"O DANFE não é uma nota fiscal, nem a substitui, servindo apenas como instrumento auxiliar para consulta "
      u"da NF-e,",
      u"pois contém a chave de acesso da NF-e, que permite ao detentor desse documento confirmar a efetiva "
      u"existência da NF-e,",
      u"através do sítio da Secretaria de Fazenda Estadual autorizadora ou Receita Federal.",
      u"O contribuinte destinatário não emissor de NF-e poderá escriturar este documento, sendo que sua validade "
      u"ficará",
      u"vinculada à efetiva existência da NF-e com autorização de uso no Banco de Dados das administrações",
      u"tributárias envolvidas no processo.",
  });
}
