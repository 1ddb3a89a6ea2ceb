// The parse that loading uses, shared with the save's check that what it
// writes reads back.
#pragma once

#include "internal.h"
#include "platform/xml/xmlerrors.h"

#include <optional>
#include <string>
#include <string_view>

namespace xmlimpl {

struct Parsed {
  XmlDocPtr doc;
  // The parser's first error, or why the document would not be accepted
  // (no root element, an encoding we do not read faithfully); none when
  // the document loads.
  std::optional<EDOMParseError> error;
  // The element the parser was in at its first error (its qualified name),
  // empty outside the root element or when there was none.
  std::string errorElement;
};

// Parses bytes as loading does. With keepPartial the parser recovers from
// errors, so that doc holds what it made of the bytes even when error is
// set; without it doc is null whenever error is set.
Parsed parseBytes(std::string_view bytes, const char* name, bool keepPartial);

}  // namespace xmlimpl
