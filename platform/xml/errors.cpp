/*
 * Builds the messages of the layer's exceptions and writes a TGUID back out as braced, dashed,
 * upper-case hexadecimal.
 */
#include "platform/xml/xmlerrors.h"
#include "platform/xml/xmlguid.h"

EDOMParseError::EDOMParseError(const std::string& reason, int line)
    : EXMLLayerError(line > 0 ? reason + " (line " + std::to_string(line) + ")" : reason),
      reason_(reason),
      line_(line) {}

EListError::EListError(long long index)
    : EXMLLayerError("List index out of bounds (" + std::to_string(index) + ")") {}

std::string TGUID::toString() const {
  static const char* hex = "0123456789ABCDEF";
  std::string s = "{";
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping; each byte prints its high
    // nibble first.
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[bytes[i] >> 4];
    s += hex[bytes[i] & 15];
  }
  return s + "}";
}
