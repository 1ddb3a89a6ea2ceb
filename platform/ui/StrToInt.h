// Text to a 32-bit signed integer, by the platform's standard rules: spaces
// (U+0020 only: a tab or other control character is an error) before the
// number are skipped; then an optional "+" or "-"; then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X". At least one digit,
// nothing after the digits (a trailing blank included), and a value in
// -2147483648..2147483647, for hexadecimal too ("$80000000" fails,
// "-$80000000" does not).
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(const QString& text);
// nullopt where StrToInt throws.
std::optional<int32_t> TryStrToInt(const QString& text);
