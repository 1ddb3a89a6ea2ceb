/*
 * Parses text into a 32-bit integer: TryStrToInt skips leading spaces, reads a sign and a
 * hexadecimal prefix, and builds the value digit by digit through digitValue. StrToInt turns an
 * empty result into an EConvertError.
 */
#include "platform/ui/StrToInt.h"

namespace {

// Gives -1 for any character that is not a digit of base; letters count only for base 16.
int digitValue(char16_t c, int base) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (base == 16 && c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (base == 16 && c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> TryStrToInt(const QString& text) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && text[i] == u' ') ++i;

  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';

  int base = 10;
  if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }

  // Magnitude in 64 bits; it stops growing past the range, so no input,
  // however long, overflows it.
  const int64_t limit = negative ? int64_t{2147483648} : int64_t{2147483647};
  int64_t magnitude = 0;
  const qsizetype firstDigit = i;
  for (; i < n; ++i) {
    const int digit = digitValue(text[i].unicode(), base);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * base + digit;
    // Stops at the first digit past the limit. For example, "-$80000000" reaches 2147483648, which
    // equals the negative limit, while "$80000000" exceeds 2147483647.
    if (magnitude > limit) return std::nullopt;
  }
  // A sign or prefix with no digits, such as "-" or "$", fails here.
  if (i == firstDigit) return std::nullopt;
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

int32_t StrToInt(const QString& text) {
  if (const auto value = TryStrToInt(text)) return *value;
  throw EConvertError("'" + text.toStdString() + "' is not a valid integer value");
}
