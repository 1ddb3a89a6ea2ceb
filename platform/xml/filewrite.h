// Writing a whole file so that a failure never leaves it half-written.
#pragma once

#include <string>
#include <string_view>

namespace xmlimpl {

// Writes bytes to a temporary file beside path, flushes it to the disk and
// renames it into place. Throws EXMLDocError ("Cannot save \"path\": why")
// and leaves any earlier file as it was when anything fails.
void writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace xmlimpl
