/*
 * Cleans editor values for the request fields. CleanField trims, cuts, filters and removes accents
 * from a row, using firstChars for cuts counted in code points, FilterChars against the character
 * tables, and ReplaceAccents with the paired letter tables.
 */
#include "app/FieldCleaning.h"

#include "platform/ui/ValueListEditor.h"

#include <QList>

#include <iterator>
#include <string_view>

namespace {
// Characters are counted as code points, so a cut never splits a surrogate pair.
QString firstChars(const QString& text, qsizetype count) {
  QList<uint> points = text.toUcs4();
  // Text that already fits is returned unchanged.
  if (points.size() <= count) return text;
  points.resize(count);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}
char32_t asciiUpper(char32_t c) { return c >= U'a' && c <= U'z' ? c - 0x20 : c; }
}  // namespace

QString FilterChars(const QString& Allowed, const QString& Source) {
  QList<uint> allowed = Allowed.toUcs4();
  QList<uint> out;
  for (uint c : Source.toUcs4())
    if (allowed.contains(asciiUpper(c))) out.append(c);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size());
}

QString ReplaceAccents(const QString& Source) {
  static_assert(std::size(AccentedLetters) == std::size(PlainLetters));
  const std::u16string_view accented = AccentedLetters;
  QString result = Source;
  for (QChar& c : result) {
    // Each QChar is one UTF-16 unit, and every letter in AccentedLetters is a single unit, so it
    // is looked up one unit at a time.
    size_t j = accented.find(c.unicode());
    if (j != std::u16string_view::npos) c = QChar(PlainLetters[j]);
  }
  return result;
}

bool CleanField(TValueListEditor* Editor, const QString& Key, FieldKind Kind, int MaxLen) {
  constexpr qsizetype filterLimit = 255;
  QString value = Editor->value(Key);
  qsizetype begin = 0, end = value.size();
  while (begin < end && value[begin].unicode() <= 0x20) ++begin;
  while (end > begin && value[end - 1].unicode() <= 0x20) --end;
  Editor->setValue(Key, value.mid(begin, end - begin));

  // A MaxLen of -1 leaves the length as it is; any other negative cuts to nothing, and MaxLen 2
  // turns "SPX" into "SP".
  if (MaxLen != -1) Editor->setValue(Key, firstChars(Editor->value(Key), MaxLen < 0 ? 0 : MaxLen));

  const char16_t kind = Kind.toUpper().unicode();
  const bool text = kind == u'C';
  if (text || kind == u'N' || kind == u'D')
    Editor->setValue(Key, FilterChars(QString::fromUtf16(text ? TextFieldChars : NumericFieldChars),
                                      firstChars(Editor->value(Key), filterLimit)));
  if (text) Editor->setValue(Key, ReplaceAccents(Editor->value(Key)));

  // A row left empty after filtering, such as a numeric field that held only letters, gives false.
  return !Editor->value(Key).isEmpty();
}
