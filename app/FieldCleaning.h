// Field cleaning: what "1.Novo" does to an editor row before writing it.
#pragma once

#include <QChar>
#include <QString>

class TValueListEditor;

// The kind of a field that is cleaned: "C" or "c" a text field; "N", "n",
// "D" or "d" a numeric one; any other letter a field that is only trimmed
// and cut.
using FieldKind = QChar;

// Allowed characters of a text field ("C"): capitals, the accented letters of
// Portuguese, space, digits and most punctuation; lower-case a-z pass through
// the upper-casing rule of FilterChars.
inline constexpr char16_t TextFieldChars[] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    u"\u00E0\u00E2\u00EA\u00F4\u00FB\u00E3\u00F5\u00E1\u00E9\u00ED\u00F3\u00FA\u00E7\u00FC"
    u"\u00C0\u00C2\u00CA\u00D4\u00DB\u00C3\u00D5\u00C1\u00C9\u00CD\u00D3\u00DA\u00C7\u00DC"
    u" 0123456789"
    u".;,<>?/[]{}*&^%$#@!_+-=\"`~\\";
// Allowed characters of a numeric or date field ("N", "D").
inline constexpr char16_t NumericFieldChars[] = u"0123456789.";
// Pairwise: the letter at position j of AccentedLetters becomes the letter at
// position j of PlainLetters.
inline constexpr char16_t AccentedLetters[] =
    u"\u00E1\u00E9\u00ED\u00F3\u00FA\u00E0\u00E8\u00EC\u00F2\u00F9\u00E2\u00EA\u00EE\u00F4\u00FB"
    u"\u00E4\u00EB\u00EF\u00F6\u00FC\u00E3\u00F5\u00F1\u00E7"
    u"\u00C1\u00C9\u00CD\u00D3\u00DA\u00C0\u00C8\u00CC\u00D2\u00D9\u00C2\u00CA\u00CE\u00D4\u00DB"
    u"\u00C4\u00CB\u00CF\u00D6\u00DC\u00C3\u00D5\u00D1\u00C7";
inline constexpr char16_t PlainLetters[] = u"aeiouaeiouaeiouaeiouaoncAEIOUAEIOUAEIOUAEIOUAONC";

// The characters of Source whose ASCII upper case (a-z only) is in Allowed,
// in their order and unchanged.
QString FilterChars(const QString& Allowed, const QString& Source);
// Source with each letter of AccentedLetters replaced by its plain letter.
QString ReplaceAccents(const QString& Source);
// Cleans the row Key of Editor in place, writing each step back before the
// next: trim (characters up to U+0020), cut to MaxLen characters (-1: no cut),
// filter by Kind ("C"/"c" text, "N"/"n"/"D"/"d" numeric, others none; at most
// 255 characters pass), and for text fields replace accents. True when the
// row is not empty afterwards.
bool CleanField(TValueListEditor* Editor, const QString& Key, FieldKind Kind, int MaxLen);
