// The check that what a save writes reads back as the tree it was written
// from.
#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>

namespace xmlimpl {

// A save must give a file that loads as the tree it was written from: the
// bytes are parsed again as loading parses them and the two trees compared.
// Throws EXMLDocError naming the first place that would not come back, and
// why, where the writer or the parser said.
void checkReadsBack(const xmlDoc* doc, std::string_view bytes, bool declaration,
                    const std::optional<std::string>& outputError);

}  // namespace xmlimpl
