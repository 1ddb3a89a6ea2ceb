// What the layer owns of libxml2's, under failing allocations: each
// operation runs again and again with the first, second, third ... allocation
// of C++ failing, until it runs through. Every failure must come out as
// std::bad_alloc and leave nothing freed twice and nothing behind, which the
// sanitizer build checks (double frees at once, leaks when the test ends).
//
// This program replaces the global operator new, so it is a suite of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <ostream>
#include <string>

#include "platform/xml/xmldocument.h"
#include "support/test_nodes.h"

namespace {
long allocationsLeft = -1;  // negative: no allocation fails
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

}  // namespace
