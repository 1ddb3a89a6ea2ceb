// Generated responses for the benchmarks: written on first use into a
// temporary folder that is removed when the program ends.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace benchfiles {

// "complete" holds every element the response tab reads; "typical" is a
// query by CNPJ answered as the registry answers it, so infCons has no IE or
// CPF and a record no CPF, dBaixa or xCpl.
enum class Layout { Complete, Typical };
// Gives the prefix of each generated file's name, as in "typical-1000.xml".
inline const char* layoutName(Layout l) { return l == Layout::Complete ? "complete" : "typical"; }

// Owns one directory made with mkdtemp. The destructor removes it and everything written into it,
// and passes an error_code so that a failed removal at exit throws nothing.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "response-load-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern goes in through data() and is
    // then kept as the path. If it fails, the program exits, because no file could be written.
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A function-local static: the folder is made on the first call and removed when statics are
// destroyed at exit.
inline TempFolder& folder() {
  static TempFolder f;
  return f;
}

inline void element(std::string& out, const char* name, const std::string& value) {
  out += '<';
  out += name;
  out += '>';
  out += value;
  out += "</";
  out += name;
  out += '>';
}

// Zero-pads to width: digits(1310105, 8) gives "01310105". A longer value is not cut, as with
// snprintf's %0*lld.
inline std::string digits(long long value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
  return buffer;
}

// IE, CNPJ, CPF and IEAtual add i to a fixed base, so each record differs and record 0's IE is
// 100000000000. cSit is "0" only when i is a multiple of 7 (0, 7, 14…). nro runs from 1 to 3000,
// and CEP cycles over 900 values.
inline void writeRecord(std::string& out, int i, Layout layout) {
  const bool all = layout == Layout::Complete;
  out += "<infCad>";
  element(out, "IE", digits(100000000000LL + i, 12));
  element(out, "CNPJ", digits(12345678000000LL + i, 14));
  if (all) element(out, "CPF", digits(10000000000LL + i, 11));
  element(out, "UF", "SP");
  element(out, "cSit", i % 7 ? "1" : "0");
  element(out, "indCredNFe", "1");
  element(out, "indCredCTe", "4");
  element(out, "xNome", "EMPRESA EXEMPLO DE COMÉRCIO " + std::to_string(i) + " LTDA");
  element(out, "xFant", "LOJA " + std::to_string(i));
  element(out, "xRegApur", "NORMAL - REGIME PERIÓDICO DE APURAÇÃO");
  element(out, "CNAE", digits(4711302, 7));
  element(out, "dIniAtiv", "2001-02-03");
  element(out, "dUltSit", "2015-06-07");
  if (all) element(out, "dBaixa", "2020-01-31");
  element(out, "IEUnica", "0");
  element(out, "IEAtual", digits(100000000000LL + i, 12));
  out += "<ender>";
  element(out, "xLgr", "AVENIDA PAULISTA");
  element(out, "nro", std::to_string(1 + i % 3000));
  if (all) element(out, "xCpl", "CONJUNTO " + std::to_string(i % 100));
  element(out, "xBairro", "BELA VISTA");
  element(out, "cMun", "3550308");
  element(out, "xMun", "SÃO PAULO");
  element(out, "CEP", digits(1310100 + i % 900, 8));
  out += "</ender></infCad>";
}

// cStat and xMotivo switch on records > 1, so a single-record file answers 111 and the others 112.
inline std::string writeResponse(Layout layout, int records) {
  std::filesystem::path path =
      folder().path() / (std::string(layoutName(layout)) + "-" + std::to_string(records) + ".xml");
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<retConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  // Writes the buffer and clears it. A short write ends the program, so a partial file's path is
  // never returned.
  auto flush = [&] {
    if (std::fwrite(out.data(), 1, out.size(), f) != out.size()) {
      std::perror(path.c_str());
      std::exit(1);
    }
    out.clear();
  };
  element(out, "verAplic", "SP-NFE-20240101");
  element(out, "cStat", records > 1 ? "112" : "111");
  element(out, "xMotivo", records > 1 ? "Consulta cadastro com mais de uma ocorrência"
                                      : "Consulta cadastro com uma ocorrência");
  element(out, "UF", "SP");
  if (layout == Layout::Complete) element(out, "IE", "100000000000");
  element(out, "CNPJ", "12345678000000");
  if (layout == Layout::Complete) element(out, "CPF", "10000000000");
  element(out, "dhCons", "2024-01-02T03:04:05-03:00");
  element(out, "cUF", "35");
  for (int i = 0; i < records; ++i) {
    writeRecord(out, i, layout);
    // Flushing once the buffer passes 1 MiB after a record keeps a 100000-record response from
    // being held whole in memory.
    if (out.size() > (1u << 20)) flush();
  }
  out += "</infCons></retConsCad>";
  flush();
  if (std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  return path.string();
}

// The file of that layout and size, written on first use.
inline const std::string& responseFile(Layout layout, int records) {
  // Keyed by layout and size, so each file is written once per run. try_emplace inserts an empty
  // path that writeResponse then fills. The returned reference stays valid because map nodes do
  // not move.
  static std::map<std::pair<Layout, int>, std::string> files;
  auto [it, added] = files.try_emplace({layout, records});
  if (added) it->second = writeResponse(layout, records);
  return it->second;
}

}  // namespace benchfiles
