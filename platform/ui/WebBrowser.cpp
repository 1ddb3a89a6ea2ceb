#include "platform/ui/WebBrowser.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextLayout>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>

namespace {

// Indentation stops growing here, and the shown text stops at kMaxShownChars:
// a deeply nested file or one of many tiny elements would otherwise swell
// many times over in its indented form.
constexpr int kMaxIndentLevel = 16;
constexpr qsizetype kMaxShownChars = 2 * TWebBrowser::kShownBytes;

const QString kTruncatedNotice = QStringLiteral(
    "[O arquivo é grande demais para ser mostrado por inteiro; o restante não é mostrado.]");

enum Kind : quint8 { Markup, AttributeName, AttributeValue, Text, Comment, Declaration, Notice, KindCount };

constexpr std::array<QRgb, KindCount> kColours = {
    0x881280,  // Markup: brackets and tag names
    0x994500,  // AttributeName
    0x1a1aa6,  // AttributeValue
    0x000000,  // Text
    0x236e25,  // Comment
    0x707070,  // Declaration: XML declaration, processing instructions, DOCTYPE
    0x505050,  // Notice: our own
};

struct Run {
  qsizetype start;
  qsizetype length;
  Kind kind;
};

// Lays a well-formed document out as indented text plus coloured runs over
// it. The colours go onto the shown text as layout formats afterwards: plain
// text with formats per block shows a megabyte in a fraction of the time that
// the same runs take as HTML or as separately formatted fragments.
class XmlLayoutWriter {
 public:
  // False when the document is not well-formed; a document cut short at the
  // byte limit (truncated) counts as well-formed up to the cut.
  bool write(const QByteArray& bytes, bool truncated) {
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    text_.reserve(bytes.size() + bytes.size() / 2);
    while (!reader.atEnd()) {
      if (text_.size() > kMaxShownChars) {
        cut_ = true;
        return true;
      }
      reader.readNext();
      switch (reader.tokenType()) {
        case QXmlStreamReader::StartDocument:
          if (!reader.documentVersion().isEmpty()) declaration(reader);
          break;
        case QXmlStreamReader::DTD:
          blockLine();
          put(Declaration, reader.text());
          break;
        case QXmlStreamReader::StartElement:
          startElement(reader);
          break;
        case QXmlStreamReader::EndElement:
          endElement(reader.qualifiedName());
          break;
        case QXmlStreamReader::Characters:
          characters(reader);
          break;
        case QXmlStreamReader::Comment:
          blockLine();
          put(Comment, u"<!--");
          put(Comment, reader.text());
          put(Comment, u"-->");
          break;
        case QXmlStreamReader::ProcessingInstruction:
          blockLine();
          put(Declaration, u"<?");
          put(Declaration, reader.processingInstructionTarget());
          if (!reader.processingInstructionData().isEmpty()) {
            put(Declaration, u" ");
            put(Declaration, reader.processingInstructionData());
          }
          put(Declaration, u"?>");
          break;
        case QXmlStreamReader::EntityReference:
          closePendingStartTag();
          put(Text, u"&");
          put(Text, reader.name());
          put(Text, u";");
          break;
        default:
          break;
      }
    }
    if (reader.hasError()) {
      return truncated && reader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    }
    return true;
  }

  // Whether the shown text stopped before the end of what was read.
  bool cut() const { return cut_; }

  void appendNotice() {
    put(Notice, u"\n\n");
    put(Notice, kTruncatedNotice);
  }

  QString& text() { return text_; }
  const QList<Run>& runs() const { return runs_; }

 private:
  struct Open {
    bool hasBlockChildren = false;  // elements, comments, instructions
  };

  void declaration(const QXmlStreamReader& reader) {
    put(Declaration, u"<?xml version=\"");
    put(Declaration, reader.documentVersion());
    put(Declaration, u"\"");
    if (!reader.documentEncoding().isEmpty()) {
      put(Declaration, u" encoding=\"");
      put(Declaration, reader.documentEncoding());
      put(Declaration, u"\"");
    }
    if (reader.isStandaloneDocument()) put(Declaration, u" standalone=\"yes\"");
    put(Declaration, u"?>");
    started_ = true;
  }

  void startElement(const QXmlStreamReader& reader) {
    blockLine();
    put(Markup, u"<");
    put(Markup, reader.qualifiedName());
    for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations()) {
      put(AttributeName, ns.prefix().isEmpty() ? u" xmlns" : u" xmlns:");
      if (!ns.prefix().isEmpty()) put(AttributeName, ns.prefix());
      attributeValue(ns.namespaceUri());
    }
    for (const QXmlStreamAttribute& attr : reader.attributes()) {
      put(AttributeName, u" ");
      put(AttributeName, attr.qualifiedName());
      attributeValue(attr.value());
    }
    open_.push_back({});
    startTagPending_ = true;
    pendingWhitespace_.clear();
  }

  void attributeValue(QStringView value) {
    put(Markup, u"=\"");
    put(AttributeValue, value);
    put(Markup, u"\"");
  }

  void endElement(QStringView name) {
    const Open closing = open_.isEmpty() ? Open{} : open_.takeLast();
    if (startTagPending_) {
      startTagPending_ = false;
      if (pendingWhitespace_.isEmpty()) {
        put(Markup, u"/>");
        return;
      }
      put(Markup, u">");
      put(Text, pendingWhitespace_);
      pendingWhitespace_.clear();
    } else if (closing.hasBlockChildren) {
      newLine(open_.size());
    }
    put(Markup, u"</");
    put(Markup, name);
    put(Markup, u">");
  }

  void characters(const QXmlStreamReader& reader) {
    if (reader.isWhitespace() && !reader.isCDATA()) {
      // Layout between tags; kept only as the whole content of an element.
      if (startTagPending_) pendingWhitespace_ += reader.text();
      return;
    }
    closePendingStartTag();
    const bool mixed = !open_.isEmpty() && open_.last().hasBlockChildren;
    if (mixed) newLine(open_.size());
    if (reader.isCDATA()) {
      put(Declaration, u"<![CDATA[");
      put(Text, reader.text());
      put(Declaration, u"]]>");
    } else {
      put(Text, mixed ? reader.text().trimmed() : reader.text());
    }
  }

  // Starts a new indented line for an element, comment, instruction or DTD.
  void blockLine() {
    closePendingStartTag();
    if (!open_.isEmpty()) open_.last().hasBlockChildren = true;
    if (started_) newLine(open_.size());
    started_ = true;
  }

  void closePendingStartTag() {
    if (!startTagPending_) return;
    startTagPending_ = false;
    pendingWhitespace_.clear();
    put(Markup, u">");
  }

  void newLine(qsizetype level) {
    text_ += QLatin1Char('\n');
    text_ += QString(2 * std::min<qsizetype>(level, kMaxIndentLevel), QLatin1Char(' '));
  }

  void put(Kind kind, QStringView chunk) {
    if (chunk.isEmpty()) return;
    const qsizetype start = text_.size();
    text_ += chunk;
    if (!runs_.isEmpty() && runs_.last().kind == kind && runs_.last().start + runs_.last().length == start) {
      runs_.last().length += chunk.size();
    } else {
      runs_.push_back({start, chunk.size(), kind});
    }
  }

  QString text_;
  QList<Run> runs_;
  QList<Open> open_;
  bool startTagPending_ = false;
  bool started_ = false;
  bool cut_ = false;
  QString pendingWhitespace_;
};

// Lines per text block. A text document spends most of its time per block,
// so the shown lines are grouped: line separators inside a block, a
// paragraph break after every kLinesPerBlock lines.
constexpr int kLinesPerBlock = 64;

// Turns every line break of text into a line separator or, after every
// kLinesPerBlock lines, a line feed: one character for one, so the runs keep
// their positions. A carriage return (from "&#13;") counts as a break of its
// own; left as it is, it would merge with a following line feed.
void groupLines(QString& text) {
  int line = 0;
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1)
      c = ++line % kLinesPerBlock == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator);
  }
}

// Puts the runs onto the blocks of document, whose text is the runs' text.
void applyRuns(QTextDocument* document, const QList<Run>& runs) {
  std::array<QTextCharFormat, KindCount> formats;
  for (int kind = 0; kind < KindCount; ++kind) formats[kind].setForeground(QColor::fromRgb(kColours[kind]));

  auto run = runs.cbegin();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const qsizetype blockStart = block.position();
    const qsizetype blockEnd = blockStart + block.length() - 1;  // without the break
    while (run != runs.cend() && run->start + run->length <= blockStart) ++run;
    QList<QTextLayout::FormatRange> ranges;
    for (auto r = run; r != runs.cend() && r->start < blockEnd; ++r) {
      const qsizetype from = std::max(r->start, blockStart);
      const qsizetype to = std::min(r->start + r->length, blockEnd);
      if (from < to) ranges.push_back({int(from - blockStart), int(to - from), formats[r->kind]});
    }
    block.layout()->setFormats(ranges);
  }
  document->markContentsDirty(0, document->characterCount());
}

// Text of a file that is not XML: a byte-order mark decides, else UTF-8 when
// the bytes are valid UTF-8, else Windows-1252 (Latin-1 where that is absent).
// A character cut at the end of a truncated read is dropped, not garbled.
QString decodePlainText(const QByteArray& bytes) {
  if (const auto bom = QStringConverter::encodingForData(bytes)) {
    QStringDecoder decoder(*bom);
    return decoder.decode(bytes);
  }
  {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
  }
  QStringDecoder ansi("windows-1252");
  if (!ansi.isValid()) ansi = QStringDecoder(QStringDecoder::Latin1);
  return ansi.decode(bytes);
}

}  // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setUndoRedoEnabled(false);
  setLineWrapMode(QTextEdit::NoWrap);
}

QString TWebBrowser::currentFile() const { return currentFile_; }

void TWebBrowser::Navigate(const QString& fileName) {
  currentFile_ = fileName;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    setPlainText(QStringLiteral("Não foi possível abrir o arquivo \"%1\".").arg(fileName));
    return;
  }
  QByteArray bytes = file.read(kShownBytes + 1);
  const bool truncated = bytes.size() > kShownBytes;
  if (truncated) bytes.truncate(kShownBytes);

  XmlLayoutWriter writer;
  if (writer.write(bytes, truncated)) {
    if (truncated || writer.cut()) writer.appendNotice();
    groupLines(writer.text());
    setPlainText(writer.text());
    applyRuns(document(), writer.runs());
  } else {
    QString text = decodePlainText(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (truncated) text += QStringLiteral("\n\n") + kTruncatedNotice;
    groupLines(text);
    setPlainText(text);
  }
}
