// A response written to a file of its own and loaded as the response tab loads it.
#pragma once

#include <string>

#include "documents/retConsCad_v200.h"
#include "support/test_files.h"

namespace testfiles {

inline Ref<retConsCad_v200::IXMLTRetConsCad> loadResponse(const std::string& xml) {
  TempDir dir;
  writeFile(dir / "retConsCad.xml", xml);
  return retConsCad_v200::LoadRetConsCad(u16(dir / "retConsCad.xml"));
}

}  // namespace testfiles
