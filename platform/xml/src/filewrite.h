// Writing a whole file so that a failure never leaves it half-written.
#pragma once

#include <string>
#include <string_view>

namespace xmlimpl {

// Writes bytes to path as TXMLDocument::saveToFile promises (xmldocument.h).
void writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace xmlimpl
