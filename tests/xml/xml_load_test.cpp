// Loading documents: what fails and how it says so, what never reaches
// another file, and the encodings that come in.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "platform/xml/xmldocument.h"
#include "support/test_files.h"
#include "support/test_nodes.h"

namespace {

using testfiles::TempDir;
using testfiles::u16;
using testfiles::writeFile;
using testnodes::ITestNode;

// ---------------------------------------------------------------- failures

// The text as UTF-16 with a byte order mark, little- or big-endian.
std::string utf16(const std::u16string& text, bool bigEndian) {
  // Each 16-bit unit is split into two bytes, with the high byte second for little-endian and
  // first for big-endian. For example '<' (0x003C) becomes 3C 00 or 00 3C. A lone surrogate is
  // copied unit by unit like any other, so the surrogate cases keep exactly the unpaired unit they
  // wrote.
  std::string out;
  // Prepending U+FEFF means the output always starts with two mark bytes. The case without a byte
  // order mark removes them afterwards with substr(2).
  for (char16_t c : u"\uFEFF" + text) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// An element "a" with that many attributes, or namespace declarations.
std::string manyAttributes(int count, const char* name = "a") {
  // Each attribute is the name followed by its index, with the index as its value. So a count of 2
  // gives <a a0="0" a1="1"/>, and the name "xmlns:p" gives xmlns:p0="0" and so on, which are
  // namespace declarations. A count of 0 gives <a/>.
  std::string tag = "<a";
  for (int i = 0; i < count; ++i) tag += " " + std::string(name) + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  return tag + "/>";
}

// The bytes are a std::string so a case can hold NUL bytes, built with an explicit length. The
// reason is matched as a substring of what(), while the line must equal e.line(). PrintTo lets
// gtest name the case instead of dumping its bytes.
struct ParseFailure {
  const char* name;
  std::string bytes;
  const char* reason;  // part of the parser's reason
  int line;
  friend void PrintTo(const ParseFailure& c, std::ostream* os) { *os << c.name; }
};

class ParseFailureTest : public testing::TestWithParam<ParseFailure> {};

// How often text holds "line N" for that N.
int timesNamed(const std::string& text, int line) {
  const std::string named = "line " + std::to_string(line);
  int times = 0;
  for (size_t at = text.find(named); at != std::string::npos; at = text.find(named, at + 1))
    if (at + named.size() == text.size() || !std::isdigit(static_cast<unsigned char>(text[at + named.size()])))
      ++times;
  return times;
}

void expectParseError(const EDOMParseError& e, const ParseFailure& c) {
  EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
  EXPECT_EQ(e.line(), c.line) << e.what();
  EXPECT_EQ(timesNamed(e.what(), c.line), 1) << e.what();
}

// Any load that returns is a failure. Only EDOMParseError is caught, so a load that throws
// anything else fails the test as an uncaught exception.
TEST_P(ParseFailureTest, FromFileNamesReasonAndLine) {
  const ParseFailure& c = GetParam();
  TempDir dir;
  writeFile(dir / "bad.xml", c.bytes);
  try {
    TXMLDocument::loadFromFile(u16(dir / "bad.xml"));
    FAIL() << "loaded";
  } catch (const EDOMParseError& e) {
    expectParseError(e, c);
  }
}

// These are the same bytes as in the file test, so both load paths must give the same reason and
// the same line.
TEST_P(ParseFailureTest, FromMemoryNamesReasonAndLine) {
  const ParseFailure& c = GetParam();
  try {
    TXMLDocument::loadFromMemory(c.bytes);
    FAIL() << "loaded";
  } catch (const EDOMParseError& e) {
    expectParseError(e, c);
  }
}

// Each case is run through both the file and the memory paths. The lambda at the end turns the
// case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    All, ParseFailureTest,
    testing::Values(ParseFailure{"EmptyFile", "", "Document is empty", 1},
                    ParseFailure{"DeclarationOnly", "<?xml version=\"1.0\"?>\n", "Start tag expected", 2},
                    ParseFailure{"CutOffInsideStartTag", "<?xml version=\"1.0\"?>\n<ConsCad>\n<infCons><xSe",
                                 "Couldn't find end of Start Tag xSe", 3},
                    ParseFailure{"CutOffInsideText", "<?xml version=\"1.0\"?>\n<ConsCad>\n<infCons>\n<xServ>CONS-",
                                 "Premature end of data in tag xServ", 4},
                    ParseFailure{"InvalidUtf8",
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n<b>S\xC3\x28o Paulo</b>\n</a>\n",
                                 "UTF-8", 3},
                    ParseFailure{"Latin1ByteWithoutDeclaration", "<a>\n\n<b>S\xE3o Paulo</b></a>", "UTF-8", 3},
                    ParseFailure{"MismatchedEndTag", "<a>\n<b>x</c>\n</a>", "tag mismatch", 2},
                    // The first error, not what follows from it ("Premature end of data in tag r" on line 2).
                    ParseFailure{"FirstOfTwoErrors", "<r><a></r>\n", "Opening and ending tag mismatch: a line 1 and r", 1},
                    ParseFailure{"MismatchNamesTwoLines", "<r>\n<a>\n</r>", "Opening and ending tag mismatch: a line 2 and r",
                                 3},
                    ParseFailure{"TwoRoots", "<a/>\n<b/>", "Extra content", 2},
                    ParseFailure{"UndefinedEntity", "<a>\n&nada;</a>", "'nada' not defined", 2},
                    // libxml2 stops reading at a NUL as though the file ended there.
                    ParseFailure{"BytesAfterANulThatFollowsTheRoot",
                                 std::string("<retConsCad/>\n\0<<<not xml &&&", 29), "NUL character", 2},
                    ParseFailure{"NulInsideAText", std::string("<r>\n<v>a\0b</v></r>", 18), "NUL character", 2},
                    // Not the end of data that libxml2's conversion implies.
                    ParseFailure{"LoneSurrogateInUtf16",
                                 utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r><xMotivo>ab\xD800"
                                       u"cd</xMotivo></r>",
                                       false),
                                 "half a UTF-16 surrogate pair (U+D800)", 2},
                    ParseFailure{"LoneLowSurrogateInUtf16BigEndian",
                                 utf16(u"<r>\n<v>\xDC00</v></r>", true), "half a UTF-16 surrogate pair (U+DC00)", 2},
                    ParseFailure{"ElementsNestedTooDeep",
                                 [] {
                                   // There are 300 lines, each opening one more "a" and none
                                   // closed. The case expects the depth reason, not the
                                   // end-of-data reason, for this unclosed input.
                                   std::string deep;
                                   for (int i = 0; i < 300; ++i) deep += "<a>\n";
                                   return deep;
                                 }(),
                                 "nested more than 256 deep", 258},
                    ParseFailure{"TextLongerThanTheParserTakes",
                                 "<r>\n<v>" + std::string(10'000'001, 'x') + "</v><w/></r>",
                                 "A text is longer than 10000000 bytes", 2},
                    ParseFailure{"TooManyAttributes", "<r>\n" + manyAttributes(257) + "</r>",
                                 "The element \"a\" has more than 256 attributes and namespace declarations", 2},
                    ParseFailure{"TooManyNamespaceDeclarations", "<r>\n\n" + manyAttributes(257, "xmlns:p") + "</r>",
                                 "The element \"a\" has more than 256 attributes", 3},
                    ParseFailure{"AHundredThousandAttributes", "<r>\n" + manyAttributes(100'000) + "</r>",
                                 "has more than 256 attributes", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A value past libxml2's limit fails on its length, not on what the parser
// makes of the rest of the file after it gave up.
TEST(LoadFromMemory, OverlongAttributeFailsOnItsLength) {
  const std::string xml = "<r a=\"" + std::string(20 << 20, 'x') + "\"/>";
  try {
    TXMLDocument::loadFromMemory(xml);
    FAIL() << "loaded";
  } catch (const EDOMParseError& e) {
    EXPECT_EQ(e.reason(), "AttValue length too long");
    EXPECT_EQ(e.line(), 1);
  }
}

// ---------------------------------------------------------------- limits

// The attributes of one element are counted before libxml2, which compares
// them pair by pair, reads the tag; what only looks like one is not counted.
struct AttributeCount {
  // When refused is true the load must throw an error naming "more than 256 attributes". When it
  // is false the load must succeed with a root element.
  const char* name;
  std::string bytes;
  bool refused;
  friend void PrintTo(const AttributeCount& c, std::ostream* os) { *os << c.name; }
};

class AttributeCountTest : public testing::TestWithParam<AttributeCount> {};

// The bytes as EBCDIC (code page 037), for the characters the cases use.
std::string ebcdic(const std::string& text) {
  // Letters map in three runs per case, so 'a' becomes 0x81, 'i' becomes 0x89, 'j' becomes 0x91
  // and 's' becomes 0xA2. Digits start at 0xF0, and a few listed marks have fixed bytes.
  std::string out;
  for (unsigned char c : text) {
    // Any character not listed below becomes 0x6F, so the input must keep to the listed characters
    // for the result to hold the same text.
    unsigned char e = 0x6F;
    if (c >= 'a' && c <= 'i') e = static_cast<unsigned char>(0x81 + c - 'a');
    else if (c >= 'j' && c <= 'r') e = static_cast<unsigned char>(0x91 + c - 'j');
    else if (c >= 's' && c <= 'z') e = static_cast<unsigned char>(0xA2 + c - 's');
    else if (c >= 'A' && c <= 'I') e = static_cast<unsigned char>(0xC1 + c - 'A');
    else if (c >= 'J' && c <= 'R') e = static_cast<unsigned char>(0xD1 + c - 'J');
    else if (c >= 'S' && c <= 'Z') e = static_cast<unsigned char>(0xE2 + c - 'S');
    else if (c >= '0' && c <= '9') e = static_cast<unsigned char>(0xF0 + c - '0');
    else if (c == ' ') e = 0x40;
    else if (c == '.') e = 0x4B;
    else if (c == '<') e = 0x4C;
    else if (c == '-') e = 0x60;
    else if (c == '/') e = 0x61;
    else if (c == '>') e = 0x6E;
    else if (c == '=') e = 0x7E;
    else if (c == '"') e = 0x7F;
    else if (c == '\n') e = 0x25;
    out += static_cast<char>(e);
  }
  return out;
}

// Each byte becomes one char16_t unchanged, so only ASCII input keeps its meaning.
std::u16string widened(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The same assertions serve both outcomes. A load that succeeds must have been expected to, and a
// load that throws must have been expected to throw, naming the attribute limit.
TEST_P(AttributeCountTest, RefusesOnlyAnElementOverTheLimit) {
  const AttributeCount& c = GetParam();
  try {
    Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(c.bytes);
    EXPECT_FALSE(c.refused) << "loaded";
    EXPECT_TRUE(doc->documentElement());
  } catch (const EDOMParseError& e) {
    EXPECT_TRUE(c.refused) << e.what();
    EXPECT_NE(std::string(e.what()).find("more than 256 attributes"), std::string::npos) << e.what();
  }
}

// There are 1000 equals signs, far over 256. A count that took every '=' for an attribute would
// refuse the cases where they sit outside any tag.
const std::string kEqualsSigns(1000, '=');

// Several cases put a tag's bytes where a plain byte scan could misjudge them: in UTF-16, in
// EBCDIC, across a read boundary, or behind an entity. Other cases put many '=' signs where no tag
// is. In InAnAttributeValue the value holds '>' and is not the end of the tag. In
// ElementOfALongName, substr(2) drops "<a", so the attributes belong to an element named by 100
// 'n's. The UTF-16 case without a byte order mark leaves the declaration to name the encoding.
INSTANTIATE_TEST_SUITE_P(
    All, AttributeCountTest,
    testing::Values(
        AttributeCount{"AtTheLimit", "<r>" + manyAttributes(256) + "</r>", false},
        AttributeCount{"OneOverTheLimit", "<r>" + manyAttributes(257) + "</r>", true},
        AttributeCount{"Utf16LittleEndian", utf16(widened("<r>" + manyAttributes(257) + "</r>"), false), true},
        AttributeCount{"Utf16BigEndian", utf16(widened("<r>" + manyAttributes(257) + "</r>"), true), true},
        AttributeCount{"Utf16AtTheLimit", utf16(widened("<r>" + manyAttributes(256) + "</r>"), true), false},
        AttributeCount{"Utf16WithoutByteOrderMark",
                       utf16(widened("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>" + manyAttributes(257) + "</r>"),
                             false)
                           .substr(2),
                       true},
        AttributeCount{"Ebcdic",
                       ebcdic("<?xml version=\"1.0\" encoding=\"IBM037\"?>\n<r>" + manyAttributes(257) + "</r>"), true},
        AttributeCount{"EbcdicAtTheLimit",
                       ebcdic("<?xml version=\"1.0\" encoding=\"IBM037\"?>\n<r>" + manyAttributes(256) + "</r>"), false},
        // The tag crosses from one piece read to the next.
        AttributeCount{"AcrossPieces", "<r>" + std::string(3990, 'x') + manyAttributes(257) + "</r>", true},
        // Parsed where the entity is used.
        AttributeCount{"InAnEntityValue",
                       "<!DOCTYPE r [<!ENTITY e '" + manyAttributes(257) + "'>]><r>&e;</r>", true},
        AttributeCount{"InText", "<r>" + kEqualsSigns + "</r>", false},
        AttributeCount{"InAnAttributeValue", "<r a=\"" + kEqualsSigns + ">\" b='" + kEqualsSigns + "'/>", false},
        AttributeCount{"InAComment", "<r><!-- <a " + kEqualsSigns + " -> --></r>", false},
        AttributeCount{"InACDataSection", "<r><![CDATA[<a " + kEqualsSigns + "]]></r>", false},
        // "]]" and "?" followed by another character before ">" end nothing.
        AttributeCount{"InACDataSectionPastABracketPair", "<r><![CDATA[]]x> <a " + kEqualsSigns + "]]></r>", false},
        AttributeCount{"InAnInstructionPastAQuestionMark", "<r><?go ?x> <a " + kEqualsSigns + " ?></r>", false},
        AttributeCount{"ElementOfALongName", "<r><" + std::string(100, 'n') + manyAttributes(257).substr(2) + "</r>",
                       true},
        AttributeCount{"InAProcessingInstruction", "<r><?go <a " + kEqualsSigns + " ?></r>", false},
        AttributeCount{"InTheDocumentTypesComment", "<!DOCTYPE r [<!-- <a " + kEqualsSigns + " -->]><r/>", false},
        AttributeCount{"InUtf16Text", utf16(widened("<r>" + kEqualsSigns + "</r>"), false), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Over the size limit a file is refused once opened, before it is read:
// a sparse file takes no room on the disk.
TEST(LoadLimits, FileOverTheSizeLimitIsRefusedUnread) {
  // The file starts with "<r>" and is then extended to 100 << 20 = 104,857,600 bytes. The
  // extension is zero bytes, which is over the 96 MiB (100,663,296 bytes) that the expected reason
  // names. If the file were read, those zeros would fail as NUL characters instead, so the exact
  // reason shows the size was checked first.
  TempDir dir;
  writeFile(dir / "large.xml", "<r>");
  std::filesystem::resize_file(dir / "large.xml", 100u << 20);
  try {
    TXMLDocument::loadFromFile(u16(dir / "large.xml"));
    FAIL() << "loaded";
  } catch (const EDOMParseError& e) {
    EXPECT_EQ(e.reason(), "The document is larger than 96 MiB, the most a document may be");
  }
}

TEST(LoadLimits, BytesOverTheSizeLimitAreRefusedFromMemory) {
  // This is 100 MiB of spaces plus seven bytes of tags, over the same limit, given as memory
  // instead of a file.
  const std::string bytes = "<r>" + std::string(100u << 20, ' ') + "</r>";
  try {
    TXMLDocument::loadFromMemory(bytes);
    FAIL() << "loaded";
  } catch (const EDOMParseError& e) {
    EXPECT_EQ(e.reason(), "The document is larger than 96 MiB, the most a document may be");
  }
}

// A file under the size limit whose tree would take more memory than a
// load may: 32 MiB of empty elements once took 1 GiB.
TEST(LoadLimits, FileOfEmptyElementsEndsAtTheMemoryLimit) {
  // The loop adds "<a/>" until the size reaches 32 MiB, which is 8,388,608 elements and 33,554,435
  // bytes in total. That is well under the size limit, so only the memory check can refuse it. The
  // reserve avoids repeated reallocation while the string grows.
  std::string bytes = "<r>";
  bytes.reserve(32u << 20);
  while (bytes.size() < (32u << 20)) bytes += "<a/>";
  TempDir dir;
  writeFile(dir / "empty.xml", bytes + "</r>");
  try {
    TXMLDocument::loadFromFile(u16(dir / "empty.xml"));
    FAIL() << "loaded";
  } catch (const EDOMParseError& e) {
    EXPECT_EQ(e.reason(), "The document needs more than 640 MiB of memory to load, the most a document may take");
  }
}

// A file that cannot be read is not "empty".
TEST(LoadFromFile, ReadErrorIsToldAsSuch) {
  // This name opens, but reading it fails. The message must carry the read error, not the
  // "Document is empty" that zero bytes read would give.
  try {
    TXMLDocument::loadFromFile(u"/proc/self/mem");
    FAIL() << "loaded";
  } catch (const EDOMParseError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read \"/proc/self/mem\": Input/output error");
  }
}

// Only "No such file" is required in the message, not its full wording.
TEST(LoadFromFile, MissingFileFailsNamingTheReason) {
  TempDir dir;
  try {
    TXMLDocument::loadFromFile(u16(dir / "nothing-here.xml"));
    FAIL() << "loaded";
  } catch (const EDOMParseError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
  }
}

// The directory is named here as though it were a file.
TEST(LoadFromFile, FolderFailsNamingTheReason) {
  TempDir dir;
  try {
    TXMLDocument::loadFromFile(u16(dir.path()));
    FAIL() << "loaded";
  } catch (const EDOMParseError& e) {
    EXPECT_NE(std::string(e.what()).find("folder"), std::string::npos) << e.what();
  }
}

// Names that are no regular file are refused at once: opening a named pipe
// would wait for a writer for ever, and a device may be acted on by opening
// it. A hang here ends in the test's time-out.
struct NotAFile {
  // The make function creates the thing in the temporary folder and returns its path. The said
  // text must appear in the error message.
  const char* name;
  // Makes the thing in the folder and gives its name.
  std::function<std::filesystem::path(const TempDir&)> make;
  const char* said;
  friend void PrintTo(const NotAFile& c, std::ostream* os) { *os << c.name; }
};

class NotAFileTest : public testing::TestWithParam<NotAFile> {};

// The failure must come from the check on the kind of file. Opening a pipe with no writer would
// block until the time-out, not throw.
TEST_P(NotAFileTest, IsRefusedWithoutWaiting) {
  TempDir dir;
  std::filesystem::path name = GetParam().make(dir);
  try {
    TXMLDocument::loadFromFile(u16(name));
    FAIL() << "loaded";
  } catch (const EDOMParseError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().said), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, NotAFileTest,
    testing::Values(NotAFile{"NamedPipe",
                             [](const TempDir& d) {
                               // If mkfifo fails, the throw stops the case, so it does not go on
                               // to test a missing file.
                               if (::mkfifo((d / "pipe.xml").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
                               return d / "pipe.xml";
                             },
                             "named pipe"},
                    NotAFile{"LinkToNamedPipe",
                             [](const TempDir& d) {
                               // The link holds a relative target, so "pipe" resolves within the
                               // link's own folder. The check must follow the link to find the
                               // pipe.
                               if (::mkfifo((d / "pipe").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
                               std::filesystem::create_symlink("pipe", d / "link.xml");
                               return d / "link.xml";
                             },
                             "named pipe"},
                    NotAFile{"Socket",
                             [](const TempDir& d) {
                               // sun_path must hold the path plus its terminating NUL, which is
                               // why a size equal to the buffer is already too long.
                               std::filesystem::path name = d / "socket.xml";
                               sockaddr_un address{};
                               address.sun_family = AF_UNIX;
                               if (name.string().size() >= sizeof address.sun_path) throw std::runtime_error("long");
                               std::strcpy(address.sun_path, name.c_str());
                               int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                               // Binding creates the socket's entry in the folder. Closing the
                               // descriptor afterwards leaves that entry in place for the load to
                               // find.
                               int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                               ::close(fd);
                               if (bound != 0) throw std::runtime_error("bind");
                               return name;
                             },
                             "socket"},
                    NotAFile{"Device", [](const TempDir&) { return std::filesystem::path("/dev/zero"); }, "device"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty name must throw the load's own error type like every other bad name.
TEST(LoadFromFile, EmptyNameFails) { EXPECT_THROW(TXMLDocument::loadFromFile(u""), EDOMParseError); }

// U+0000 would end the name early and a lone surrogate has no UTF-8 form:
// either would open another file than the one named, here "a.xml".
TEST(LoadFromFile, NameThatNoFileCanHaveIsRefused) {
  // a.xml exists, so a name cut short at the NUL or at the surrogate would load it, and the test
  // would catch that.
  TempDir dir;
  writeFile(dir / "a.xml", "<a/>");
  // The explicit length of 2 keeps the NUL and the 'b' in the first tail. The second tail is a
  // high surrogate with nothing after it.
  for (const std::u16string& tail : {std::u16string(u"\0b", 2), std::u16string(u"\xD800")}) {
    try {
      TXMLDocument::loadFromFile(u16(dir / "a.xml") + tail);
      // ADD_FAILURE lets the loop go on to the second tail, where FAIL would return at once.
      ADD_FAILURE() << "loaded";
    } catch (const EDOMParseError& e) {
      EXPECT_STREQ(e.what(), "The file name holds U+0000 or a lone surrogate, which no file name can hold");
    }
  }
}

TEST(LoadFromFile, UnreadableFileFailsNamingTheReason) {
  // Root's permission bits do not stop it from reading, so this test could not fail the load.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its permissions";
  TempDir dir;
  writeFile(dir / "locked.xml", "<a/>");
  // Mode 0 takes every permission away. ASSERT stops the test if chmod fails, so it does not then
  // load a readable file.
  ASSERT_EQ(::chmod((dir / "locked.xml").c_str(), 0), 0);
  try {
    TXMLDocument::loadFromFile(u16(dir / "locked.xml"));
    FAIL() << "loaded";
  } catch (const EDOMParseError& e) {
    EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
  }
}

// The name holds non-ASCII characters, so loading checks that its UTF-16 form reaches the file
// system as the same name writeFile created.
TEST(LoadFromFile, NonAsciiFileNameLoads) {
  TempDir dir;
  writeFile(dir / "Requisição São Paulo.xml", "<a>ok</a>");
  Ref<TXMLDocument> doc = TXMLDocument::loadFromFile(u16(dir / "Requisição São Paulo.xml"));
  EXPECT_EQ(doc->documentElement()->text(), u"ok");
}

// ---------------------------------------------------------------- no reach outside

// Every name, value and text of the tree below node.
std::u16string everything(const Ref<IXMLNode>& node) {
  // Node names, texts and attribute nodes all go into one string, each followed by '|'. Recursion
  // goes through elements and through entity references, so text kept under an unexpanded
  // reference is still searched.
  std::u16string all = node->nodeName() + u"|";
  if (node->nodeType() == TNodeType::Text || node->nodeType() == TNodeType::CData ||
      node->nodeType() == TNodeType::Attribute)
    all += node->text() + u"|";
  if (node->nodeType() == TNodeType::Element) {
    Ref<IXMLNodeList> attrs = node->attributeNodes();
    for (int32_t i = 0; i < attrs->count(); ++i) all += everything(attrs->at(i));
  }
  if (node->nodeType() == TNodeType::Element || node->nodeType() == TNodeType::EntityRef) {
    Ref<IXMLNodeList> children = node->childNodes();
    for (int32_t i = 0; i < children->count(); ++i) all += everything(children->at(i));
  }
  return all;
}

// This marker is written into every outside file, and finding it anywhere in the loaded document
// means outside content got in.
constexpr char kSecret[] = "TOP-SECRET-7431";

struct Outside {
  const char* name;
  const char* xml;  // $DIR stands for the folder that holds the outside files
  friend void PrintTo(const Outside& c, std::ostream* os) { *os << c.name; }
};

class OutsideFileTest : public testing::TestWithParam<Outside> {};

// The document either fails to load, or loads without anything of the
// outside files in it: not in the tree, not in what it writes.
TEST_P(OutsideFileTest, ContentNeverReachesTheDocument) {
  // There are three outside files, each carrying the marker: plain text, markup, and a DTD that
  // declares the entity "leak".
  TempDir dir;
  writeFile(dir / "secret.txt", kSecret);
  writeFile(dir / "secret.xml", std::string("<v>") + kSecret + "</v>");
  writeFile(dir / "secret.dtd", std::string("<!ENTITY leak \"") + kSecret + "\">");
  std::string xml = GetParam().xml;
  // Every "$DIR" (4 characters) is replaced by the folder's path. Each search starts from the
  // beginning again.
  for (size_t at; (at = xml.find("$DIR")) != std::string::npos;) xml.replace(at, 4, dir.path().string());
  writeFile(dir / "doc.xml", xml);

  // A load that fails is an accepted outcome, so the test returns there with nothing to check.
  Ref<TXMLDocument> doc;
  try {
    doc = TXMLDocument::loadFromFile(u16(dir / "doc.xml"));
  } catch (const EDOMParseError&) {
    return;
  }
  // The marker is looked for in three places: the saved bytes, the whole tree, and the text read
  // through a bound node.
  EXPECT_EQ(doc->saveToBytes().find(kSecret), std::string::npos) << doc->saveToBytes();
  EXPECT_EQ(everything(doc->documentElement()).find(toUtf16(kSecret)), std::u16string::npos);
  Ref<ITestNode> root = interfaceCast<ITestNode>(doc->bindRoot(u"r", &nodeClass<testnodes::TTestNode>, u""));
  try {
    EXPECT_EQ(root->read(u"v").find(toUtf16(kSecret)), std::u16string::npos);
  } catch (const EXMLDocError&) {
    // an unexpanded reference is no single text node
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, OutsideFileTest,
    testing::Values(
        Outside{"AbsoluteSystemEntity",
                "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://$DIR/secret.txt\">]>\n<r><v>&x;</v></r>"},
        Outside{"RelativeSystemEntity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"secret.txt\">]>\n<r><v>&x;</v></r>"},
        Outside{"EntityOfMarkup", "<!DOCTYPE r [<!ENTITY x SYSTEM \"secret.xml\">]>\n<r>&x;</r>"},
        Outside{"EntityInAttribute", "<!DOCTYPE r [<!ENTITY x SYSTEM \"secret.txt\">]>\n<r a=\"&x;\"/>"},
        Outside{"ParameterEntity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"secret.dtd\"> %p;]>\n<r><v>&leak;</v></r>"},
        Outside{"ExternalSubset", "<!DOCTYPE r SYSTEM \"secret.dtd\">\n<r><v>&leak;</v></r>"},
        Outside{"XInclude",
                "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><v><xi:include href=\"secret.txt\" "
                "parse=\"text\"/></v></r>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Nested entities that would expand to a gigabyte: the load fails, or the
// document keeps the references unexpanded.
std::string laughs(const std::string& use) {
  // The nested declarations go in an internal subset, followed by the body under test.
  return "<!DOCTYPE r [\n" + testfiles::nestedEntities("ha", 9) + "]>\n" + use;
}

class NestedEntityTest : public testing::TestWithParam<const char*> {};

// A failed load passes. A document that loads must stay under 10,000 bytes when saved and when its
// attribute and "v" are read.
TEST_P(NestedEntityTest, AreNeverExpanded) {
  Ref<TXMLDocument> doc;
  try {
    doc = TXMLDocument::loadFromMemory(laughs(GetParam()));
  } catch (const EDOMParseError&) {
    return;
  }
  EXPECT_LT(doc->saveToBytes().size(), 10'000u);
  Ref<ITestNode> root = interfaceCast<ITestNode>(doc->bindRoot(u"r", &nodeClass<testnodes::TTestNode>, u""));
  EXPECT_LT(root->readAttr(u"a").size(), 10'000u);
  try {
    EXPECT_LT(root->read(u"v").size(), 10'000u);
  } catch (const EXMLDocError&) {
  }
}

// The cases put the deepest reference in text, in an attribute, and in text again beside a second
// reference.
INSTANTIATE_TEST_SUITE_P(All, NestedEntityTest,
                         testing::Values("<r><v>&l9;</v></r>", "<r a=\"&l9;\"/>", "<r><v>&l8;&l8;&l9;</v></r>"));

// References in an attribute that libxml2's limits let load: nothing reads
// them substituted, so each read fails at once rather than build a gigabyte.
TEST(NestedEntities, InAnAttributeLoadButAreNeverSubstituted) {
  // This document loads. Each of three ways of reading the attribute must then throw rather than
  // expand it, while the plain "v" still reads.
  Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(testfiles::entitiesInVersao("r", "urn:a", "<v>1</v>"));
  Ref<ITestNode> root = interfaceCast<ITestNode>(doc->bindRoot(u"r", &nodeClass<testnodes::TTestNode>, u"urn:a"));
  EXPECT_THROW(root->readAttr(u"versao"), EXMLDocError);
  EXPECT_THROW(root->attribute(u"versao"), EXMLDocError);
  EXPECT_THROW(root->attributeNodes()->find(u"versao")->text(), EXMLDocError);
  EXPECT_EQ(root->read(u"v"), u"1");
  // Staying under 100,000 bytes shows that saving writes the references, not their expansion.
  EXPECT_LT(doc->saveToBytes().size(), 100'000u);
}

// ---------------------------------------------------------------- what comes in

// The text "Conceição" in a file of another encoding, wrapped as <r><v>...</v></r>.
struct Encoded {
  // encoding is the name the loaded document reports, and it must report the same name after a
  // save and reload.
  const char* name;
  std::string bytes;
  const char16_t* encoding;  // as the document then names it
  friend void PrintTo(const Encoded& c, std::ostream* os) { *os << c.name; }
};

class EncodingTest : public testing::TestWithParam<Encoded> {};

// The text is read, saved to a file, loaded again and read again. Matching text and encoding after
// reload show that saving keeps the encoding the file came in.
TEST_P(EncodingTest, ReadsAsUnicodeAndWritesBackAlike) {
  TempDir dir;
  writeFile(dir / "in.xml", GetParam().bytes);
  Ref<TXMLDocument> doc = TXMLDocument::loadFromFile(u16(dir / "in.xml"));
  Ref<ITestNode> root = interfaceCast<ITestNode>(testnodes::bindTestRoot(doc, u"r", u""));
  EXPECT_EQ(root->read(u"v"), u"Conceição – 5 €");
  EXPECT_EQ(doc->encoding(), GetParam().encoding);
  doc->saveToFile(u16(dir / "out.xml"));
  Ref<TXMLDocument> again = TXMLDocument::loadFromFile(u16(dir / "out.xml"));
  EXPECT_EQ(interfaceCast<ITestNode>(testnodes::bindTestRoot(again, u"r", u""))->read(u"v"), u"Conceição – 5 €");
  EXPECT_EQ(again->encoding(), GetParam().encoding);
}

// Latin-1 has no byte for the dash or the euro sign, so that case gives them as character
// references.
INSTANTIATE_TEST_SUITE_P(
    All, EncodingTest,
    testing::Values(
        Encoded{"Utf8",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><v>Concei\xC3\xA7\xC3\xA3o \xE2\x80\x93 5 "
                "\xE2\x82\xAC</v></r>",
                u"UTF-8"},
        Encoded{"Utf8WithByteOrderMark",
                "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><v>Concei\xC3\xA7\xC3\xA3o \xE2\x80\x93 5 "
                "\xE2\x82\xAC</v></r>",
                u"UTF-8"},
        Encoded{"Windows1252",
                "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><v>Concei\xE7\xE3o \x96 5 \x80</v></r>",
                u"windows-1252"},
        Encoded{"Latin1WithReferences",
                "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><v>Concei\xE7\xE3o &#x2013; 5 &#8364;</v></r>",
                u"ISO-8859-1"},
        Encoded{"Utf16LittleEndian",
                utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><v>Conceição – 5 €</v></r>", false), u"UTF-16"},
        Encoded{"Utf16BigEndian",
                utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><v>Conceição – 5 €</v></r>", true), u"UTF-16"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each byte over 0x7F is read as its Latin-1 character, and the document keeps "ISO-8859-1" as its
// encoding.
TEST(LoadFromMemory, Latin1DeclaredFileReadsAsUnicode) {
  Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r><v>Jo\xE3o Ara\xFAjo \xC7\xE9</v></r>");
  EXPECT_EQ(interfaceCast<ITestNode>(testnodes::bindTestRoot(doc, u"r", u""))->read(u"v"), u"João Araújo Çé");
  EXPECT_EQ(doc->encoding(), u"ISO-8859-1");
}

// The four-byte UTF-8 character becomes a surrogate pair in the UTF-16 result. The predefined
// entities come out as '<', '&' and '>'.
TEST(LoadFromMemory, CharacterReferencesAndCharactersBeyondTheBasicPlane) {
  Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory("<r><v>&#x20AC; &#x15D; \xF0\x9F\x93\x84 &lt;&amp;&gt;</v></r>");
  EXPECT_EQ(interfaceCast<ITestNode>(testnodes::bindTestRoot(doc, u"r", u""))->read(u"v"),
            u"\u20AC \u015D \U0001F4C4 <&>");
}

// Text made only of white space between elements is not kept as nodes, so the root has two
// children.
TEST(LoadFromMemory, WhiteSpaceBetweenElementsIsDropped) {
  Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory("<r>\n  <a> x </a>\n\t<b/>\n</r>\n");
  Ref<IXMLNode> root = doc->documentElement();
  ASSERT_EQ(root->childNodes()->count(), 2);
  EXPECT_EQ(root->childNodes()->at(0)->nodeName(), u"a");
  EXPECT_EQ(root->childNodes()->at(1)->nodeName(), u"b");
  EXPECT_EQ(root->childNodes()->at(0)->text(), u" x ");  // text itself keeps its blanks
  EXPECT_EQ(testnodes::body(doc), "<r><a> x </a><b/></r>");
}

// The saved bytes must equal the input exactly: declaration, prefixes, default namespace,
// attribute order, comment, CDATA and the final newline.
TEST(LoadFromMemory, LoadingChangesNothing) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<p:r xmlns:p=\"urn:a\" b=\"1\" a=\"2\"><!--c--><p:x>t</p:x><y xmlns=\"urn:b\"><![CDATA[<&>]]></y></p:r>\n";
  EXPECT_EQ(TXMLDocument::loadFromMemory(xml)->saveToBytes(), xml);
}

}  // namespace
