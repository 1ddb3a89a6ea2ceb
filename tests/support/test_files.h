// Files for the document tests: a private folder per test, removed with
// everything in it when the test ends, and whole-file reads and writes.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testfiles {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "doctests-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // A test may have taken permissions away; give them back so that the
    // folder can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

  // The names of the entries in the folder, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

inline void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The path as the document layer takes it.
inline std::u16string u16(const fs::path& path) { return path.u16string(); }

inline fs::path fixture(std::string_view name) { return fs::path(FIXTURES_DIR) / name; }

// Entity declarations that nest: l0 holds first, and each of l1 to
// l<levels> ten references to the one before, so that "&l<levels>;" stands
// for 10^levels copies of first (the "billion laughs" at nine levels of
// "ha").
inline std::string nestedEntities(std::string_view first, int levels) {
  std::string declarations = "<!ENTITY l0 \"" + std::string(first) + "\">\n";
  for (int level = 1; level <= levels; ++level) {
    declarations += "<!ENTITY l" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) declarations += "&l" + std::to_string(level - 1) + ";";
    declarations += "\">\n";
  }
  return declarations;
}

// A document whose root's attribute versao holds ten thousand references to
// an entity of a hundred thousand characters: a gigabyte, were anything to
// substitute them. The comment in the DTD makes the file large enough for
// libxml2's own limits on entities to let it load.
inline std::string entitiesInVersao(std::string_view root, std::string_view ns, std::string_view content) {
  std::string file = "<?xml version=\"1.0\"?>\n<!DOCTYPE " + std::string(root) + " [\n";
  file += nestedEntities(std::string(100, 'x'), 3);
  file += " <!--" + std::string(20'000, ' ') + "-->\n]>\n";
  file += "<" + std::string(root) + " xmlns=\"" + std::string(ns) + "\" versao=\"";
  for (int i = 0; i < 10'000; ++i) file += "&l3;";
  file += "\">" + std::string(content) + "</" + std::string(root) + ">\n";
  return file;
}

}  // namespace testfiles
