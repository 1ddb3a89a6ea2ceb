#include "platform/xml/xmlerrors.h"

namespace {
// Whether the reason already names that line, as many of libxml2's do
// ("Couldn't find end of Start Tag xSe line 3").
bool namesLine(const std::string& reason, int line) {
  const std::string named = "line " + std::to_string(line);
  for (size_t at = reason.find(named); at != std::string::npos; at = reason.find(named, at + 1)) {
    size_t end = at + named.size();
    if ((at == 0 || reason[at - 1] == ' ') && (end == reason.size() || reason[end] < '0' || reason[end] > '9'))
      return true;
  }
  return false;
}
}  // namespace

EDOMParseError::EDOMParseError(const std::string& reason, int line)
    : EXMLLayerError(line > 0 && !namesLine(reason, line) ? reason + " (line " + std::to_string(line) + ")"
                                                          : reason),
      reason_(reason),
      line_(line) {}

EListError::EListError(long long index)
    : EXMLLayerError("List index out of bounds (" + std::to_string(index) + ")") {}
