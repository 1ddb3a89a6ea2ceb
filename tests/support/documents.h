// The request and response documents of the tests: the standard's namespace,
// a response built around the content of its infCons, and files loaded as
// the window's tabs load them.
#pragma once

#include <string>
#include <string_view>

#include "documents/consCad_v200.h"
#include "documents/retConsCad_v200.h"
#include "support/test_files.h"

// The namespace of the standard, spelled out here rather than taken from the
// code under test. A macro, so that it joins the string literals around it.
#define NFE_NS "http://www.portalfiscal.inf.br/nfe"

namespace testfiles {

// A response of version 2.00 whose infCons holds infCons.
inline std::string response(std::string_view infCons) {
  return "<retConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons>" + std::string(infCons) +
         "</infCons></retConsCad>";
}

inline Ref<retConsCad_v200::IXMLTRetConsCad> loadResponse(const std::string& xml) {
  TempDir dir;
  writeFile(dir / "retConsCad.xml", xml);
  return retConsCad_v200::LoadRetConsCad(u16(dir / "retConsCad.xml"));
}

inline Ref<consCad_v200::IXMLTConsCad> loadRequest(const std::string& xml) {
  TempDir dir;
  writeFile(dir / "ConsCad.xml", xml);
  return consCad_v200::LoadConsCad(u16(dir / "ConsCad.xml"));
}

}  // namespace testfiles
