/*
 * Formats the TGUID's sixteen bytes as uppercase hex in braces, grouped 8-4-4-4-12 digits.
 */
#include "platform/xml/xmlguid.h"

std::string TGUID::toString() const {
  static const char* hex = "0123456789ABCDEF";
  std::string s = "{";
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give those groups of digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[bytes[i] >> 4];
    s += hex[bytes[i] & 15];
  }
  return s + "}";
}
