// The parse that loading uses, shared with the save's check that what it
// writes reads back.
#pragma once

#include "input.h"
#include "internal.h"
#include "platform/xml/xmlerrors.h"

#include <optional>
#include <string>
#include <string_view>

namespace xmlimpl {

struct Parsed {
  XmlDocPtr doc;
  // Why the document is not accepted: the input's failure, the memory
  // limit, a failed allocation, the first error the parser or anything it
  // called reported (warnings and namespace errors aside), no root element,
  // an encoding we do not read faithfully; none when the document loads.
  std::optional<EDOMParseError> error;
  // The element the parser was in at its first error (its qualified name),
  // empty outside the root element or when there was none.
  std::string errorElement;
};

// Parses what input gives as loading does, under the load's limits
// (budget.h); nothing is printed. With keepPartial the parser recovers from
// errors, so that doc holds what it made of the bytes even when error is
// set; without it doc is null whenever error is set.
Parsed parse(Input& input, const char* name, bool keepPartial);
// The same over bytes in memory, read in the pieces a file would be.
Parsed parseBytes(std::string_view bytes, const char* name, bool keepPartial);

}  // namespace xmlimpl
