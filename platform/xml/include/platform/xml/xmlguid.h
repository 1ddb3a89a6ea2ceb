// Interface identifiers, written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
// and checked when the program is compiled.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Sixteen bytes in the order the text writes its digits; == compares them all.
struct TGUID {
  std::array<uint8_t, 16> bytes{};
  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
  std::string toString() const;
};

namespace guid_detail {
constexpr int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  throw "not a hexadecimal digit";  // a compile-time error in a constant expression
}
}  // namespace guid_detail

template <std::size_t N>
consteval TGUID guid(const char (&text)[N]) {
  // N counts the closing NUL, so 38 characters make 39.
  static_assert(N == 39, "an identifier is written {8-4-4-4-12}");
  if (text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
      text[24] != '-')
    throw "malformed identifier";
  TGUID g;
  int b = 0;
  // i steps over the 32 digits two at a time, skipping dashes; "0A" gives 0*16+10 = 10.
  for (int i = 1; i < 37;) {
    if (text[i] == '-') { ++i; continue; }
    g.bytes[b++] = static_cast<uint8_t>(guid_detail::hexDigit(text[i]) * 16 + guid_detail::hexDigit(text[i + 1]));
    i += 2;
  }
  return g;
}
