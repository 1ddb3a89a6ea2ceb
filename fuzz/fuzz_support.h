// What the fuzz targets share: a scratch folder for the input file, the
// check that an operation fails only in the way its contract allows, the
// bound on the length of any value read, and a walk over the whole tree
// through the generic node interface that gathers nodes for the writes.
#pragma once

#include "platform/xml/xmldocument.h"

#include <libxml/xmlerror.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fuzz {

// A fault: say what broke and abort, so that libFuzzer keeps the input.
[[noreturn]] inline void finding(std::string_view what) {
  std::fprintf(stderr, "\n*** FINDING: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// With FUZZ_TRACE set, each write says what it does on stderr, so that a
// failing input can be replayed step by step.
inline bool tracing() {
  static const bool on = std::getenv("FUZZ_TRACE") != nullptr;
  return on;
}
inline void trace(std::string_view what) {
  if (tracing()) std::fprintf(stderr, "fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
}

// libxml2 prints some errors (of encodings, for one) to stderr whatever the
// parse options say; the layer takes its errors from the parser context, so
// the fuzz logs are better without them.
inline void ignoreMessage(void*, const char*, ...) {}
inline void quietLibxml() { xmlSetGenericErrorFunc(nullptr, ignoreMessage); }

// A private folder, removed at exit: under $FUZZ_SCRATCH when set (run.sh
// sets it and removes it, also after a crash, which skips the removal here),
// else in memory where the machine offers it.
class ScratchDir {
 public:
  explicit ScratchDir(const char* tag) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const char* given = std::getenv("FUZZ_SCRATCH");
    fs::path base = given && *given ? fs::path(given)
                    : fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                        ? fs::path("/dev/shm")
                        : fs::temp_directory_path();
    std::string pattern = (base / (std::string("fuzz-") + tag + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) finding("cannot make the scratch folder");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) finding("cannot write the input file");
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) finding("cannot write the input file");
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

inline std::optional<std::string> readFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

// No value read from a document may be far longer than the input that made
// it: a longer one means that an entity was expanded. Set for each input.
inline size_t& valueLimit() {
  static size_t limit = 0;
  return limit;
}
inline void setInputSize(size_t size) { valueLimit() = 4 * size + 256; }
inline void checkLength(std::string_view what, const std::u16string& value) {
  if (value.size() > valueLimit())
    finding(std::string(what) + " read a value of " + std::to_string(value.size()) +
            " characters, far more than the input holds (limit " + std::to_string(valueLimit()) + ")");
}

// Runs op and hands back what it returned, or nullopt when it threw one of
// the Allowed layer errors. Any other exception is a finding.
template <class... Allowed, class Op>
auto expect(std::string_view what, Op&& op) -> std::optional<decltype(op())> {
  try {
    return op();
  } catch (const std::exception& e) {
    if ((dynamic_cast<const Allowed*>(&e) || ...)) return std::nullopt;
    finding(std::string(what) + " threw " + typeid(e).name() + ": " + e.what());
  } catch (...) {
    finding(std::string(what) + " threw something that is no exception");
  }
}

// A text read: the element accessor may refuse an element that holds other
// than one text node; nothing else may fail, and a second read must give
// what the first gave (the first one created whatever was missing).
template <class Op>
std::optional<std::u16string> readText(std::string_view what, Op&& op) {
  auto first = expect<EXMLDocError>(what, op);
  if (first) checkLength(what, *first);
  auto second = expect<EXMLDocError>(what, op);
  if (first != second) finding(std::string(what) + ": a second read gave another result");
  return first;
}

// Nodes gathered for the writes: those the walk met and those the writes
// made or found, up to a cap.
class Pool {
 public:
  static constexpr size_t cap = 160;
  void add(Ref<IXMLNode> node) {
    if (node && nodes_.size() < cap) nodes_.push_back(std::move(node));
  }
  bool empty() const { return nodes_.empty(); }
  size_t size() const { return nodes_.size(); }
  const Ref<IXMLNode>& operator[](size_t i) const { return nodes_[i]; }

 private:
  std::vector<Ref<IXMLNode>> nodes_;
};

// Every generic operation on every node reachable from root through the
// child and attribute lists, within a budget of nodes so that a wide input
// cannot make one run quadratic. The nodes met go to pool when one is given.
inline void walk(const Ref<IXMLNode>& node, int& budget, Pool* pool = nullptr, int depth = 0) {
  if (!node || --budget < 0 || depth > 64) return;
  if (pool) pool->add(node);
  (void)node->nodeType();
  (void)node->nodeName();
  (void)node->localName();
  (void)node->prefix();
  (void)node->namespaceURI();
  (void)node->hasChildNodes();
  (void)node->ownerDocument();
  if (node->queryInterface(IXMLNode::IID) != static_cast<IXMLNode*>(node.get()))
    finding("a node does not answer for IXMLNode with itself");
  if (auto text = expect<EXMLDocError>("text() of a node", [&] { return node->text(); }))
    checkLength("text() of a node", *text);
  if (auto versao = expect<EXMLDocError>("attribute(versao)", [&] { return node->attribute(u"versao"); }); versao && *versao)
    checkLength("attribute(versao)", **versao);

  Ref<IXMLNodeList> attributes = node->attributeNodes();
  int32_t count = attributes->count();
  for (int32_t i = 0; i < count && i < 64 && budget > 0; ++i) walk(attributes->at(i), budget, pool, depth + 1);
  if (expect<EListError>("attribute at count", [&] { return attributes->at(count); }))
    finding("an attribute list gave a node past its end");

  Ref<IXMLNodeList> children = node->childNodes();
  count = children->count();
  for (int32_t i = 0; i < count && i < 256 && budget > 0; ++i) walk(children->at(i), budget, pool, depth + 1);
  if (expect<EListError>("child at -1", [&] { return children->at(-1); }))
    finding("a child list gave a node at -1");
  (void)children->find(u"infCons");
}

}  // namespace fuzz
