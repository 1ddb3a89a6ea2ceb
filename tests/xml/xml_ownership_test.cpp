// What the layer owns of libxml2's, under failing allocations: each
// operation runs again and again with the first, second, third ... allocation
// of C++ failing, until it runs through. Every failure must come out as
// std::bad_alloc and leave nothing freed twice and nothing behind, which the
// sanitizer build checks (double frees at once, leaks when the test ends).
// Then libxml2's own allocations fail, one at a time: each operation ends in
// its whole result or in the layer's error, never in part, and prints nothing.
//
// This program replaces the global operator new and libxml2's allocator, so
// it is a suite of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "platform/xml/xmldocument.h"
#include "support/test_files.h"
#include "support/test_list.h"
#include "support/test_nodes.h"

#include <libxml/xmlmemory.h>

#include <fcntl.h>
#include <unistd.h>

namespace {
long allocationsLeft = -1;  // negative: no allocation fails

// libxml2's allocations: the one of that number fails (negative: none), and
// the count goes on. The layer puts its own allocator in front of whatever
// libxml2 had before its first call, so this one, installed before main,
// does the allocating beneath it.
long libxmlFailing = -1;
long libxmlCount = 0;
bool libxmlFails() { return libxmlCount++ == libxmlFailing; }
void* libxmlMalloc(size_t size) { return libxmlFails() ? nullptr : std::malloc(size); }
void* libxmlRealloc(void* p, size_t size) { return libxmlFails() ? nullptr : std::realloc(p, size); }
void libxmlFree(void* p) { std::free(p); }
char* libxmlStrdup(const char* s) {
  if (libxmlFails()) return nullptr;
  const size_t size = std::strlen(s) + 1;
  auto* copy = static_cast<char*>(std::malloc(size));
  if (copy) std::memcpy(copy, s, size);
  return copy;
}
const int libxmlAllocatorSet = xmlMemSetup(libxmlFree, libxmlMalloc, libxmlRealloc, libxmlStrdup);
}  // namespace

void* operator new(std::size_t size) {
  if (allocationsLeft == 0) throw std::bad_alloc();
  if (allocationsLeft > 0) --allocationsLeft;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// Not inlined: the compiler would otherwise see free() meet memory it knows
// came from new, and warn.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using testnodes::ITestNode;

struct Operation {
  const char* name;
  std::function<void()> run;
  friend void PrintTo(const Operation& c, std::ostream* os) { *os << c.name; }
};

class FailingAllocationTest : public testing::TestWithParam<Operation> {};

TEST_P(FailingAllocationTest, FailsCleanlyAtEveryAllocation) {
  int failures = 0;
  for (long n = 0; n < 100'000; ++n) {
    allocationsLeft = n;
    try {
      GetParam().run();
      allocationsLeft = -1;
      break;
    } catch (const std::bad_alloc&) {
      allocationsLeft = -1;
      ++failures;
    } catch (...) {
      allocationsLeft = -1;
      ADD_FAILURE() << "allocation " << n << " failed with another exception";
      return;
    }
  }
  EXPECT_GT(failures, 0);
  GetParam().run();  // and it still works
}

const char kFile[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<r xmlns=\"urn:a\" versao=\"2.00\" b=\"1\"><a>1</a><b>2</b><c>3</c><d>4</d><e>5</e><f>6</f><g>7</g>"
    "<h>8</h><i>9</i><j>10</j></r>";

INSTANTIATE_TEST_SUITE_P(
    All, FailingAllocationTest,
    testing::Values(
        Operation{"CreateAndBindTheRoot",
                  [] {
                    Ref<TXMLDocument> doc = TXMLDocument::create();
                    testnodes::testRoot(doc)->write(u"a", u"1");
                  }},
        Operation{"Load", [] { TXMLDocument::loadFromMemory(kFile)->documentElement(); }},
        // The name is longer than a string holds without allocating.
        Operation{"SetTheEncodingOverAnother",
                  [] {
                    Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(kFile);
                    doc->setEncoding(u"Extended_UNIX_Code_Packed_Format_for_Japanese");
                    doc->setEncoding(u"");
                  }},
        Operation{"RemoveChildrenAndAttributes",
                  [] {
                    Ref<IXMLNode> root = TXMLDocument::loadFromMemory(kFile)->documentElement();
                    Ref<IXMLNodeList> children = root->childNodes();
                    while (children->count() > 0) children->remove(children->at(0));
                    root->attributeNodes()->remove(root->attributeNodes()->at(0));
                    root->setAttribute(u"b", std::nullopt);
                  }},
        Operation{"ReadAndWriteThroughTheAccessors",
                  [] {
                    Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(kFile);
                    Ref<ITestNode> root =
                        interfaceCast<ITestNode>(doc->bindRoot(u"r", &nodeClass<testnodes::TTestNode>, u"urn:a"));
                    root->writeAttr(u"versao", root->readAttr(u"versao") + u"1");
                    root->write(u"k", root->read(u"a"));
                    root->child()->write(u"v", u"a text longer than one held without allocating");
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- libxml2's allocations

// What an operation gives when it runs through: a text that shows all of it.
struct LibxmlOperation {
  const char* name;
  std::function<std::string()> run;
  friend void PrintTo(const LibxmlOperation& c, std::ostream* os) { *os << c.name; }
};

class FailingLibxmlAllocationTest : public testing::TestWithParam<LibxmlOperation> {};

// Everything written on the standard error while it lives, read at its end.
class CapturedStandardError {
 public:
  CapturedStandardError() : saved_(::dup(2)) {
    std::fflush(stderr);
    ::dup2(file_.get(), 2);
  }
  std::string end() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    return testfiles::readFile(path_);
  }

 private:
  testfiles::TempDir dir_;
  std::filesystem::path path_ = dir_ / "stderr";
  struct Fd {
    int fd;
    ~Fd() { ::close(fd); }
    int get() const { return fd; }
  } file_{::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  int saved_;
};

TEST_P(FailingLibxmlAllocationTest, EndsWholeOrInTheLayersError) {
  ASSERT_EQ(libxmlAllocatorSet, 0);
  const std::string whole = GetParam().run();
  CapturedStandardError stderrText;
  int failures = 0;
  for (long n = 0; n < 100'000; ++n) {
    libxmlCount = 0;
    libxmlFailing = n;
    std::string result;
    bool ended = false;
    try {
      result = GetParam().run();
      ended = true;
    } catch (const EXMLLayerError& e) {
      EXPECT_NE(std::string(e.what()).find("memory"), std::string::npos) << "allocation " << n << ": " << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "allocation " << n << " failed with " << e.what();
    }
    const bool failed = libxmlCount > n;
    libxmlFailing = -1;
    if (!failed) break;  // no allocation was left to fail
    ++failures;
    if (ended) {
      EXPECT_EQ(result, whole) << "allocation " << n << " failed and the result is not whole";
    }
  }
  EXPECT_GT(failures, 0);
  EXPECT_EQ(stderrText.end(), "");
  EXPECT_EQ(GetParam().run(), whole);  // and it still works
}

INSTANTIATE_TEST_SUITE_P(
    All, FailingLibxmlAllocationTest,
    testing::Values(
        LibxmlOperation{"LoadFromMemory", [] { return TXMLDocument::loadFromMemory(kFile)->saveToBytes(); }},
        LibxmlOperation{"LoadFromFile",
                        [] {
                          testfiles::TempDir dir;
                          testfiles::writeFile(dir / "in.xml", kFile);
                          return TXMLDocument::loadFromFile(testfiles::u16(dir / "in.xml"))->saveToBytes();
                        }},
        LibxmlOperation{"Save",
                        [] {
                          const long failing = libxmlFailing;
                          libxmlFailing = -1;
                          Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(kFile);
                          libxmlFailing = failing + libxmlCount;
                          return doc->saveToBytes();
                        }},
        // What the lists and accessors add to the tree: items of a
        // collection, elements, attributes and text nodes.
        LibxmlOperation{"ListOperations",
                        [] {
                          const long failing = libxmlFailing;
                          libxmlFailing = -1;
                          Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(kFile);
                          Ref<testnodes::IListOwner> owner = testnodes::bindOwner(doc);
                          libxmlFailing = failing + libxmlCount;
                          Ref<testnodes::ITestList> items = owner->items();
                          items->add();
                          interfaceCast<ITestNode>(items->add())->write(u"v", u"1");
                          items->Delete(0);
                          owner->childNodes()->findOrCreate(u"k")->setText(u"11");
                          owner->attributeNodes()->findOrCreate(u"c");
                          owner->setAttribute(u"d", u"4");
                          owner->childNodes()->remove(owner->childNodes()->at(0));
                          return doc->saveToBytes() + std::to_string(items->Get_Count());
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
