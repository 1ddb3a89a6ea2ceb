// Saving documents: what is written, and that a save which fails leaves the
// folder as it found it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/xml/xmldocument.h"
#include "support/test_files.h"
#include "support/test_nodes.h"

namespace {

using testfiles::readFile;
using testfiles::TempDir;
using testfiles::u16;
using testfiles::writeFile;
using testnodes::ITestNode;

// Builds the document that most tests save: a new document with its encoding set to UTF-8 and a
// root whose child "v" holds a text with two accented letters, so the saved bytes change with the
// encoding. Each call makes a fresh document, which lets a test compare a file against a second
// call's saveToBytes.
Ref<TXMLDocument> smallDocument() {
  Ref<TXMLDocument> doc = TXMLDocument::create();
  doc->setEncoding(u"UTF-8");
  testnodes::testRoot(doc)->write(u"v", u"Conceição");
  return doc;
}

// With no encoding set, the declaration carries only the version, and a root with no children is
// written as an empty-element tag. The expected text is the whole output, so any extra attribute,
// line or missing newline fails it.
TEST(Save, NewDocumentDeclaresItsVersionAndNothingElse) {
  Ref<TXMLDocument> doc = TXMLDocument::create();
  testnodes::bindTestRoot(doc);
  EXPECT_EQ(doc->saveToBytes(), "<?xml version=\"1.0\"?>\n<r xmlns=\"urn:example:doctests\"/>\n");
}

TEST(Save, EncodingFollowsVersionInTheDeclaration) {
  Ref<TXMLDocument> doc = smallDocument();
  // The expected bytes put encoding after version and write each accented letter as its two-byte
  // UTF-8 sequence.
  EXPECT_EQ(doc->saveToBytes(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<r xmlns=\"urn:example:doctests\"><v>Concei\xC3\xA7\xC3\xA3o</v></r>\n");
}

TEST(Save, WritesTheEncodingTheDeclarationNames) {
  Ref<TXMLDocument> doc = smallDocument();
  // The encoding is changed after the text was written, so the save must encode the text anew:
  // each accented letter becomes a single byte in ISO-8859-1.
  doc->setEncoding(u"ISO-8859-1");
  std::string bytes = doc->saveToBytes();
  EXPECT_NE(bytes.find("encoding=\"ISO-8859-1\""), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<v>Concei\xE7\xE3o</v>"), std::string::npos) << bytes;
  // Loading the saved bytes and reading "v" through a bound root checks that the declaration and
  // the bytes agree and give back the original text.
  EXPECT_EQ(interfaceCast<ITestNode>(testnodes::bindTestRoot(TXMLDocument::loadFromMemory(bytes)))->read(u"v"),
            u"Conceição");
}

TEST(Save, CharacterOutsideTheEncodingIsWrittenAsAReference) {
  Ref<TXMLDocument> doc = smallDocument();
  doc->setEncoding(u"ISO-8859-1");
  // U+015D and U+1F4C4 have no ISO-8859-1 byte. Only the round trip is checked, so whatever form
  // the writer picks must load back as the same three characters, the last of them a surrogate
  // pair in UTF-16.
  testnodes::testRoot(doc)->write(u"v", u"\u015Dx\U0001F4C4");
  std::string bytes = doc->saveToBytes();
  EXPECT_EQ(interfaceCast<ITestNode>(testnodes::bindTestRoot(TXMLDocument::loadFromMemory(bytes)))->read(u"v"),
            u"\u015Dx\U0001F4C4");
}

TEST(Save, ToFileWritesTheBytesAndLeavesNothingElse) {
  TempDir dir;
  Ref<TXMLDocument> doc = smallDocument();
  doc->saveToFile(u16(dir / "out.xml"));
  EXPECT_EQ(readFile(dir / "out.xml"), doc->saveToBytes());
  // The listing holding only out.xml shows that no temporary or backup file stays beside the
  // target.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.xml"});
}

TEST(Save, ToFileReplacesAnEarlierFileAndKeepsItsPermissions) {
  TempDir dir;
  // The earlier file is 5000 bytes, longer than the new content, so a save that wrote over it
  // without truncating would leave trailing x's and fail the byte comparison.
  writeFile(dir / "out.xml", std::string(5000, 'x'));  // longer than the new content
  ASSERT_EQ(::chmod((dir / "out.xml").c_str(), 0640), 0);
  Ref<TXMLDocument> doc = smallDocument();
  doc->saveToFile(u16(dir / "out.xml"));
  EXPECT_EQ(readFile(dir / "out.xml"), doc->saveToBytes());
  struct stat st {};
  ASSERT_EQ(::stat((dir / "out.xml").c_str(), &st), 0);
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits of st_mode.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.xml"});
}

// A new file gets the mode a file created by the process would get: 0666
// less the umask.
struct NewFileMode {
  const char* name;
  // The process umask put in place only around the save.
  mode_t umask;
  // The permission bits expected on the new file.
  mode_t mode;
  friend void PrintTo(const NewFileMode& c, std::ostream* os) { *os << c.name; }
};

class NewFileModeTest : public testing::TestWithParam<NewFileMode> {};

TEST_P(NewFileModeTest, IsTheDefaultLessTheUmask) {
  const NewFileMode& c = GetParam();
  TempDir dir;
  // umask returns the previous mask, kept in before. The mask belongs to the whole process, so
  // leaving it changed would alter the files made by every later test.
  const mode_t before = ::umask(c.umask);
  // An exception from the save puts the mask back before it is rethrown, so the test fails without
  // leaving the process changed.
  try {
    smallDocument()->saveToFile(u16(dir / "new.xml"));
  } catch (...) {
    ::umask(before);
    throw;
  }
  ::umask(before);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "new.xml").c_str(), &st), 0);
  // For example, 0666 with umask 027 loses group write and every bit of others, leaving 0640.
  EXPECT_EQ(st.st_mode & 07777, c.mode);
}

// 0666 & ~022 = 0644 and 0666 & ~002 = 0664; a zero umask leaves 0666 unchanged, and 077 leaves
// 0600.
INSTANTIATE_TEST_SUITE_P(All, NewFileModeTest,
                         testing::Values(NewFileMode{"ReadableByAll", 022, 0644},
                                         NewFileMode{"WritableByItsGroup", 002, 0664},
                                         NewFileMode{"HiddenFromOthers", 027, 0640},
                                         NewFileMode{"WritableByAll", 0, 0666},
                                         NewFileMode{"OwnerOnly", 077, 0600}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Save, ToFileInTheWorkingFolderByBareName) {
  TempDir dir;
  std::filesystem::path before = std::filesystem::current_path();
  // The working folder is process-wide too: it points at the temp folder only around the save and
  // is put back on both paths, as the umask is above.
  std::filesystem::current_path(dir.path());
  try {
    smallDocument()->saveToFile(u"bare.xml");
  } catch (...) {
    std::filesystem::current_path(before);
    throw;
  }
  std::filesystem::current_path(before);
  // The saved document was a temporary, so its bytes are compared with a fresh smallDocument's.
  EXPECT_EQ(readFile(dir / "bare.xml"), smallDocument()->saveToBytes());
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"bare.xml"});
}

TEST(Save, AfterLoadingWritesWhatWasLoaded) {
  TempDir dir;
  // The input already has the layout the writer produces, declaration on its own line and a
  // trailing newline, so the copy from file to file must be equal byte for byte.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r xmlns=\"urn:example:doctests\" "
      "versao=\"2.00\"><v>S\xC3\xA3o</v></r>\n";
  writeFile(dir / "in.xml", xml);
  TXMLDocument::loadFromFile(u16(dir / "in.xml"))->saveToFile(u16(dir / "out.xml"));
  EXPECT_EQ(readFile(dir / "out.xml"), xml);
}

// ---------------------------------------------------------------- failing saves

struct SaveFailure {
  const char* name;
  // True where the failure rests on permissions, which root does not meet; the test is skipped
  // when it runs as root.
  bool needsNonRoot;
  // Prepares the folder and gives the target's name.
  std::function<std::filesystem::path(const TempDir&)> prepare;
  const char* said = nullptr;  // part of the message, where it matters
  friend void PrintTo(const SaveFailure& c, std::ostream* os) { *os << c.name; }
};

class SaveFailureTest : public testing::TestWithParam<SaveFailure> {};

// What a folder holds, at any depth: a file's bytes, a link's target ("->
// target"), and the kind of anything else. Links are not followed.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  // recursive_directory_iterator with default options does not descend through links to folders,
  // so a link appears once, as its own entry.
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    // Keys are paths relative to the folder, such as "sub/middle.xml", so they do not depend on
    // where the temp folder is. operator[] makes the entry before the switch fills it.
    std::string& held = entries[e.path().lexically_relative(folder).string()];
    // symlink_status looks at the entry itself, so a link reports symlink rather than its target's
    // kind, and a dangling or circular link is listed without being followed.
    switch (e.symlink_status().type()) {
      case fs::file_type::regular: held = readFile(e.path()); break;
      // read_symlink gives the link's stored text, relative or absolute, without resolving it.
      case fs::file_type::symlink: held = "-> " + fs::read_symlink(e.path()).string(); break;
      case fs::file_type::directory: held = "<folder>"; break;
      case fs::file_type::fifo: held = "<named pipe>"; break;
      default: held = "<other>"; break;
    }
  }
  return entries;
}

TEST_P(SaveFailureTest, ThrowsAndLeavesTheFolderAsItWas) {
  const SaveFailure& c = GetParam();
  if (c.needsNonRoot && ::geteuid() == 0) GTEST_SKIP() << "root writes whatever the permissions";
  TempDir dir;
  // earlier.xml is there in every case, so the snapshots show whether a failed save touched a file
  // it was not asked to touch.
  writeFile(dir / "earlier.xml", "<earlier>do not touch</earlier>\n");
  std::filesystem::path target = c.prepare(dir);
  // Permissions that the test took away must not hide the files from the snapshot.
  std::filesystem::perms perms = std::filesystem::status(dir.path()).permissions();
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  auto before = snapshot(dir.path());
  std::filesystem::permissions(dir.path(), perms);

  // This first save checks the exception type only.
  EXPECT_THROW(smallDocument()->saveToFile(u16(target)), EXMLDocError);
  // With said null the message goes unchecked; otherwise the save runs again, since EXPECT_THROW
  // does not keep the exception it caught.
  if (c.said) {
    try {
      smallDocument()->saveToFile(u16(target));
    } catch (const EXMLDocError& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
  }

  // The permissions are opened again for the second snapshot. Comparing it with before covers
  // every file's bytes, every link's text and every entry's kind, so a leftover temporary and a
  // changed file both show.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  EXPECT_EQ(snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    All, SaveFailureTest,
    testing::Values(SaveFailure{"MissingFolder", false,
                                [](const TempDir& d) { return d / "no-such-folder" / "out.xml"; }},
                    SaveFailure{"TargetIsAFolder", false,
                                [](const TempDir& d) {
                                  // A folder that is not empty stands under the target name; a
                                  // save that removed or replaced it would lose inside.txt from
                                  // the snapshot.
                                  std::filesystem::create_directory(d / "taken.xml");
                                  writeFile(d / "taken.xml" / "inside.txt", "keep");
                                  return d / "taken.xml";
                                }},
                    SaveFailure{"NameEndsInASlash", false, [](const TempDir& d) { return d / "earlier.xml" / ""; }},
                    SaveFailure{"FolderNotWritable", true,
                                [](const TempDir& d) {
                                  // Read and execute without write: the folder can be listed and
                                  // its files reached, but no entry can be created, renamed or
                                  // removed in it, which both this case and the new-file case
                                  // below run into.
                                  std::filesystem::permissions(d.path(), std::filesystem::perms::owner_read |
                                                                             std::filesystem::perms::owner_exec);
                                  return d / "earlier.xml";
                                },
                                "\" is not writable (Permission denied)"},
                    SaveFailure{"FolderNotWritableNewFile", true,
                                [](const TempDir& d) {
                                  std::filesystem::permissions(d.path(), std::filesystem::perms::owner_read |
                                                                             std::filesystem::perms::owner_exec);
                                  return d / "new.xml";
                                },
                                "\" is not writable (Permission denied)"},
                    // Nobody may write it: refused to root as well.
                    SaveFailure{"ReadOnlyFile", false,
                                [](const TempDir& d) {
                                  // Every write bit is cleared. Root's open is not held back by
                                  // mode bits, so needsNonRoot is false and the refusal has to
                                  // come from the save itself.
                                  std::filesystem::permissions(d / "earlier.xml", std::filesystem::perms::owner_read |
                                                                                      std::filesystem::perms::group_read |
                                                                                      std::filesystem::perms::others_read);
                                  return d / "earlier.xml";
                                },
                                "not writable"},
                    // Its group may write it, its owner (this user) may not.
                    SaveFailure{"NotWritableForItsOwner", true,
                                [](const TempDir& d) {
                                  // Group write is set and owner write is not; this user owns the
                                  // file, so the owner bits decide.
                                  std::filesystem::permissions(d / "earlier.xml", std::filesystem::perms::owner_read |
                                                                                      std::filesystem::perms::group_read |
                                                                                      std::filesystem::perms::group_write);
                                  return d / "earlier.xml";
                                },
                                "not writable"},
                    SaveFailure{"ReadOnlyFileThroughALink", false,
                                [](const TempDir& d) {
                                  // Only the link's target is made read-only, so the refusal must
                                  // come from the file the link leads to.
                                  std::filesystem::permissions(d / "earlier.xml", std::filesystem::perms::owner_read);
                                  std::filesystem::create_symlink("earlier.xml", d / "out.xml");
                                  return d / "out.xml";
                                },
                                "not writable"},
                    SaveFailure{"TargetIsANamedPipe", false,
                                [](const TempDir& d) {
                                  // std::filesystem has no call that makes a named pipe, so mkfifo
                                  // is called directly; its failure throws so the case does not go
                                  // on without a target.
                                  if (::mkfifo((d / "pipe.xml").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
                                  return d / "pipe.xml";
                                },
                                "not a regular file"},
                    SaveFailure{"LinkToADevice", false,
                                [](const TempDir& d) {
                                  // The link to a device stays in the snapshot as its text, so a
                                  // save that replaced the link with a regular file would show.
                                  std::filesystem::create_symlink("/dev/null", d / "out.xml");
                                  return d / "out.xml";
                                },
                                "not a regular file"},
                    SaveFailure{"LinkToAFolder", false,
                                [](const TempDir& d) {
                                  // The link leads to an existing folder.
                                  std::filesystem::create_directory(d / "sub");
                                  std::filesystem::create_symlink("sub", d / "out.xml");
                                  return d / "out.xml";
                                },
                                "folder"},
                    SaveFailure{"LinksInACircle", false,
                                [](const TempDir& d) {
                                  // Two links pointing at each other never reach a file, so
                                  // following a.xml has no end; the message must speak of symbolic
                                  // links.
                                  std::filesystem::create_symlink("b.xml", d / "a.xml");
                                  std::filesystem::create_symlink("a.xml", d / "b.xml");
                                  return d / "a.xml";
                                },
                                "symbolic links"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- saves onto what is there

// A save that succeeds, and what the folder holds afterwards: the new bytes
// where "%SAVED%" stands, links as they were ("%DIR%" for the folder),
// nothing left over.
struct SaveCase {
  const char* name;
  // Prepares the folder and gives the target's name.
  std::function<std::filesystem::path(const TempDir&)> prepare;
  // Keys are the relative paths snapshot gives; values are "%SAVED%", a link's text after "-> ",
  // or "<folder>".
  std::map<std::string, std::string> after;
  friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

class SaveCaseTest : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveCaseTest, WritesTheTargetAndLeavesNothingElse) {
  const SaveCase& c = GetParam();
  TempDir dir;
  std::filesystem::path target = c.prepare(dir);
  smallDocument()->saveToFile(u16(target));
  // A copy is filled in, since the parameter is const.
  std::map<std::string, std::string> expected = c.after;
  for (auto& [name, held] : expected) {
    // "%SAVED%" stands as a whole value and becomes the full saved text of a fresh smallDocument.
    if (held == "%SAVED%") held = smallDocument()->saveToBytes();
    // Only the first "%DIR%" in a value is replaced; 5 is its length. Absolute link texts then
    // match the temp folder, whose path differs on each run.
    if (size_t at = held.find("%DIR%"); at != std::string::npos) held.replace(at, 5, dir.path().string());
  }
  // The maps must be equal, so a missing entry, a changed link or any file left over fails.
  EXPECT_EQ(snapshot(dir.path()), expected);
}

// A name of 255 bytes, the longest that the file systems take.
const std::string kLongest = std::string(251, 'n') + ".xml";
// 125 accented letters of two bytes each, and ".xml": 254 bytes.
std::string accented() {
  // 125 letters × 2 bytes = 250, and ".xml" adds 4: 254 bytes for 129 characters.
  std::string name;
  for (int i = 0; i < 125; ++i) name += "\xC3\xA7";
  return name + ".xml";
}

// kLongest is 251 + 4 = 255 bytes; the second case needs an existing file replaced under that same
// name.
INSTANTIATE_TEST_SUITE_P(
    All, SaveCaseTest,
    testing::Values(
        SaveCase{"LongestName", [](const TempDir& d) { return d / kLongest; }, {{kLongest, "%SAVED%"}}},
        SaveCase{"LongestNameReplacingAFile",
                 [](const TempDir& d) {
                   writeFile(d / kLongest, "<earlier/>");
                   return d / kLongest;
                 },
                 {{kLongest, "%SAVED%"}}},
        SaveCase{"LongNameOfAccentedLetters", [](const TempDir& d) { return d / accented(); },
                 {{accented(), "%SAVED%"}}},
        SaveCase{"HiddenName", [](const TempDir& d) { return d / ".out.xml"; }, {{".out.xml", "%SAVED%"}}},
        SaveCase{"Link",
                 [](const TempDir& d) {
                   // The save goes through the link: out.xml stays a link and real.xml gets the
                   // new bytes.
                   writeFile(d / "real.xml", "<earlier/>");
                   std::filesystem::create_symlink("real.xml", d / "out.xml");
                   return d / "out.xml";
                 },
                 {{"out.xml", "-> real.xml"}, {"real.xml", "%SAVED%"}}},
        SaveCase{"ChainOfRelativeLinks",
                 [](const TempDir& d) {
                   std::filesystem::create_directory(d / "sub");
                   writeFile(d / "real.xml", "<earlier/>");
                   // Each relative link is read from its own folder: out.xml points to
                   // sub/middle.xml, whose "../real.xml" leads back to real.xml in the top folder.
                   std::filesystem::create_symlink("sub/middle.xml", d / "out.xml");
                   std::filesystem::create_symlink("../real.xml", d / "sub" / "middle.xml");
                   return d / "out.xml";
                 },
                 {{"out.xml", "-> sub/middle.xml"},
                  {"sub", "<folder>"},
                  {"sub/middle.xml", "-> ../real.xml"},
                  {"real.xml", "%SAVED%"}}},
        SaveCase{"AbsoluteLinkIntoAnotherFolder",
                 [](const TempDir& d) {
                   std::filesystem::create_directory(d / "sub");
                   writeFile(d / "sub" / "real.xml", "<earlier/>");
                   // create_symlink stores the absolute path as given, so the expected text is
                   // %DIR% followed by the rest.
                   std::filesystem::create_symlink(d / "sub" / "real.xml", d / "out.xml");
                   return d / "out.xml";
                 },
                 {{"out.xml", "-> %DIR%/sub/real.xml"}, {"sub", "<folder>"}, {"sub/real.xml", "%SAVED%"}}},
        SaveCase{"LinkToAFileNotYetThere",
                 [](const TempDir& d) {
                   // The link dangles: the save has to create new.xml where it points, and the
                   // link stays as it was.
                   std::filesystem::create_symlink("new.xml", d / "out.xml");
                   return d / "out.xml";
                 },
                 {{"out.xml", "-> new.xml"}, {"new.xml", "%SAVED%"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Root gives the new file the earlier one's owner and group; a user cannot
// give away files, so the case needs root.
TEST(Save, ToFileKeepsTheOwnerAndGroupOfTheEarlierFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives files to other users";
  TempDir dir;
  writeFile(dir / "out.xml", "<earlier/>");
  // 65534 as both user and group id makes an owner other than root, so a new file that kept the
  // running user's ids would fail the checks below.
  ASSERT_EQ(::chown((dir / "out.xml").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod((dir / "out.xml").c_str(), 0640), 0);
  smallDocument()->saveToFile(u16(dir / "out.xml"));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "out.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  // The mode set before the save must be kept together with the owner and group.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(readFile(dir / "out.xml"), smallDocument()->saveToBytes());
}

// Characters that an XML 1.0 file cannot hold, not even as a reference.
struct Unwritable {
  const char* name;
  // A single UTF-16 unit.
  char16_t character;
  friend void PrintTo(const Unwritable& c, std::ostream* os) { *os << c.name; }
};

class UnwritableTest : public testing::TestWithParam<Unwritable> {};

TEST_P(UnwritableTest, ValueFailsTheSaveInsteadOfGoingMissing) {
  // std::u16string(1, c) makes a string of that one unit, the non-characters included.
  const std::u16string character(1, GetParam().character);
  TempDir dir;
  writeFile(dir / "out.xml", "<earlier/>");
  // The same character goes into an element's text and into an attribute's value, each on a fresh
  // document; SCOPED_TRACE tells which of the two failed.
  for (bool inAttribute : {false, true}) {
    SCOPED_TRACE(inAttribute ? "attribute" : "element");
    Ref<TXMLDocument> doc = smallDocument();
    Ref<ITestNode> root = testnodes::testRoot(doc);
    if (inAttribute)
      root->writeAttr(u"versao", u"2" + character + u"00");
    else
      root->write(u"xNome", u"MERCADO" + character + u"CENTRAL");
    try {
      doc->saveToBytes();
      ADD_FAILURE() << "written";
    } catch (const EXMLDocError& e) {
      // The message must name the field that holds the character, in quotes.
      EXPECT_NE(std::string(e.what()).find(inAttribute ? "\"versao\"" : "\"xNome\""), std::string::npos) << e.what();
    }
    // Saving to the file must fail as well and leave the earlier bytes and no other entry.
    EXPECT_THROW(doc->saveToFile(u16(dir / "out.xml")), EXMLDocError);
    EXPECT_EQ(readFile(dir / "out.xml"), "<earlier/>");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.xml"});
  }
}

// U+0001 and U+001F are control characters outside XML 1.0's Char production, which also leaves
// out U+FFFE and U+FFFF.
INSTANTIATE_TEST_SUITE_P(All, UnwritableTest,
                         testing::Values(Unwritable{"StartOfHeading", u'\x01'}, Unwritable{"UnitSeparator", u'\x1F'},
                                         Unwritable{"NonCharacterFFFE", u'\xFFFE'},
                                         Unwritable{"NonCharacterFFFF", u'\xFFFF'}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the declaration

struct Declaration {
  const char* name;
  // The bytes written to in.xml as they are.
  const char* loaded;
  const char16_t* encoding;  // set after loading; null: none set
  // The bytes expected both from saveToBytes and in the saved file.
  const char* saved;
  friend void PrintTo(const Declaration& c, std::ostream* os) { *os << c.name; }
};

class DeclarationTest : public testing::TestWithParam<Declaration> {};

TEST_P(DeclarationTest, StaysAsLoaded) {
  const Declaration& c = GetParam();
  TempDir dir;
  writeFile(dir / "in.xml", c.loaded);
  Ref<TXMLDocument> doc = TXMLDocument::loadFromFile(u16(dir / "in.xml"));
  if (c.encoding) doc->setEncoding(c.encoding);
  // The two ways of saving must give the same bytes.
  EXPECT_EQ(doc->saveToBytes(), c.saved);
  doc->saveToFile(u16(dir / "out.xml"));
  EXPECT_EQ(readFile(dir / "out.xml"), c.saved);
}

// None keeps the lack of a declaration and only adds a trailing newline; the byte order mark is
// not written back; standalone="yes" stays; and once ISO-8859-1 is set the declaration appears and
// the accented letter becomes one byte.
INSTANTIATE_TEST_SUITE_P(
    All, DeclarationTest,
    testing::Values(
        Declaration{"None", "<r xmlns=\"urn:a\"><v>S\xC3\xA3o</v></r>", nullptr,
                    "<r xmlns=\"urn:a\"><v>S\xC3\xA3o</v></r>\n"},
        Declaration{"NoneAfterAByteOrderMark", "\xEF\xBB\xBF<r><v>S\xC3\xA3o</v></r>", nullptr,
                    "<r><v>S\xC3\xA3o</v></r>\n"},
        Declaration{"VersionOnly", "<?xml version=\"1.0\"?>\n<r/>\n", nullptr, "<?xml version=\"1.0\"?>\n<r/>\n"},
        Declaration{"Standalone", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<r/>\n", nullptr,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<r/>\n"},
        // An encoding set on the document must be named, so the declaration comes.
        Declaration{"NoneUntilAnEncodingIsSet", "<r><v>S\xC3\xA3o</v></r>", u"ISO-8859-1",
                    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r><v>S\xE3o</v></r>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- what would not read back

// A document that the writer would turn into a file that does not load, or
// that loads as something else. The save throws, naming the place, and
// writes nothing.
struct NotReadBack {
  const char* name;
  // Parsed with loadFromMemory; change then makes the tree something the writer cannot give back
  // faithfully.
  const char* loaded;
  std::function<void(const Ref<TXMLDocument>&)> change;
  const char* place;  // part of the message
  friend void PrintTo(const NotReadBack& c, std::ostream* os) { *os << c.name; }
};

class NotReadBackTest : public testing::TestWithParam<NotReadBack> {};

TEST_P(NotReadBackTest, SaveThrowsAndWritesNothing) {
  const NotReadBack& c = GetParam();
  TempDir dir;
  writeFile(dir / "out.xml", "<earlier/>");
  Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(c.loaded);
  // The change runs before either save, so both meet the same tree.
  c.change(doc);
  try {
    // Reaching ADD_FAILURE means bytes were produced, and the message prints them.
    std::string bytes = doc->saveToBytes();
    ADD_FAILURE() << "written: " << bytes;
  } catch (const EXMLDocError& e) {
    EXPECT_NE(std::string(e.what()).find(c.place), std::string::npos) << e.what();
  }
  // The file save must throw too, leaving the earlier file's bytes and no temporary beside it.
  EXPECT_THROW(doc->saveToFile(u16(dir / "out.xml")), EXMLDocError);
  EXPECT_EQ(readFile(dir / "out.xml"), "<earlier/>");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.xml"});
}

// at(0) is the first child of any kind: in "<r><!--c--></r>" the comment, in "<r><v>1</v><w/></r>"
// the element v.
Ref<IXMLNode> firstChild(const Ref<TXMLDocument>& doc) { return doc->documentElement()->childNodes()->at(0); }

// "a-" fails like "a--b": its last hyphen runs into the closing "-->", making "--" inside the
// comment. "?>" in the instruction's text would end it early.
INSTANTIATE_TEST_SUITE_P(
    All, NotReadBackTest,
    testing::Values(
        NotReadBack{"CommentHoldingTwoHyphens", "<r><!--c--></r>",
                    [](const Ref<TXMLDocument>& d) { firstChild(d)->setText(u"a--b"); },
                    "\"r\" cannot be written so that it reads back as it is: Double hyphen within comment"},
        NotReadBack{"CommentEndingInAHyphen", "<r><!--c--></r>",
                    [](const Ref<TXMLDocument>& d) { firstChild(d)->setText(u"a-"); },
                    "A comment in \"r\" cannot be written so that it reads back as it is: Double hyphen within comment"},
        NotReadBack{"InstructionHoldingItsEnd", "<r><?go now?></r>",
                    [](const Ref<TXMLDocument>& d) { firstChild(d)->setText(u"a ?> <x/>"); },
                    "The processing instruction \"go\""},
        NotReadBack{"ElementNameWithABlank", "<r><v>1</v></r>",
                    [](const Ref<TXMLDocument>& d) { d->documentElement()->childNodes()->findOrCreate(u"a b"); },
                    "\"a b\""},
        NotReadBack{"EmptyElementName", "<r><v>1</v></r>",
                    [](const Ref<TXMLDocument>& d) { d->documentElement()->childNodes()->findOrCreate(u""); }, "\"\""},
        NotReadBack{"AttributeNameHoldingAnother", "<r/>",
                    [](const Ref<TXMLDocument>& d) { d->documentElement()->setAttribute(u"x=\"1\" y", u"2"); },
                    "\"x=\"1\" y\""},
        NotReadBack{"NameTheEncodingCannotHold", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>",
                    [](const Ref<TXMLDocument>& d) { d->documentElement()->childNodes()->findOrCreate(u"pre\u00E7o\u20AC"); },
                    "\"pre\xC3\xA7o\xE2\x82\xAC\""},
        NotReadBack{"EncodingOnlyIcuKnows", "<r><v>1</v></r>",
                    [](const Ref<TXMLDocument>& d) {
                      // The text gets a character beyond the Basic Multilingual Plane, and the
                      // message must name "v", the element holding it.
                      d->setEncoding(u"ISO-88591-");
                      d->documentElement()->childNodes()->at(0)->setText(u"a\U0001F600b");
                    },
                    "\"v\""},
        NotReadBack{"LineFeedInANamespaceUri", "<r xmlns:p=\"urn:a&#10;b\"><p:v>1</p:v></r>",
                    [](const Ref<TXMLDocument>&) {},
                    "The element \"r\" cannot be written so that it reads back as it is"},
        // Written whole at once, it parsed; read back in pieces as from a
        // file, libxml2 stops at its limit.
        NotReadBack{"TextLongerThanALoadTakes", "<r><v>1</v><w/></r>",
                    [](const Ref<TXMLDocument>& d) { firstChild(d)->setText(std::u16string(10'000'001, u'x')); },
                    "\"v\" cannot be written so that it reads back as it is: A text is longer than 10000000 bytes"},
        NotReadBack{"CarriageReturnInAComment", "<r><!--c--></r>",
                    [](const Ref<TXMLDocument>& d) { firstChild(d)->setText(u"a\rb"); },
                    "A comment in \"r\" cannot be written so that it reads back as it is: it holds a carriage return"},
        NotReadBack{"LargerThanALoadTakes", "<r/>",
                    [](const Ref<TXMLDocument>& d) {
                      // 11 texts of 10,000,000 give 110,000,000 bytes, above 96 MiB, which is
                      // 100,663,296. Each text alone is exactly 10,000,000, not longer than the
                      // per-text limit, so only the size of the whole is hit.
                      for (int i = 0; i < 11; ++i)
                        d->documentElement()->childNodes()->findOrCreate(u"v" + toUtf16(std::to_string(i)))->setText(
                            std::u16string(10'000'000, u'x'));
                    },
                    "larger than 96 MiB"},
        NotReadBack{"CharacterTheEncodingCannotHoldInAComment",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><!--5 \xE2\x82\xAC--></r>",
                    [](const Ref<TXMLDocument>& d) { d->setEncoding(u"ISO-8859-1"); }, "A comment in \"r\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A CDATA section cannot hold its own end: the writer splits it in two, which
// the parser joins again.
TEST(Save, CDataHoldingItsEndReadsBack) {
  Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory("<r><v><![CDATA[x]]></v></r>");
  // The empty namespace binds the root "r" of a document that has no namespace.
  Ref<ITestNode> root = interfaceCast<ITestNode>(testnodes::bindTestRoot(doc, u"r", u""));
  // "]]>" inside one CDATA section would end it early.
  root->write(u"v", u"a]]>b");
  Ref<TXMLDocument> again = TXMLDocument::loadFromMemory(doc->saveToBytes());
  EXPECT_EQ(interfaceCast<ITestNode>(testnodes::bindTestRoot(again, u"r", u""))->read(u"v"), u"a]]>b");
}

// What loading gives, saving writes back to the letter, however unusual.
class ReadsBackTest : public testing::TestWithParam<const char*> {};

TEST_P(ReadsBackTest, LoadedFileSavesUnchanged) {
  // Each string is both the input and the expected output, so anything the loader drops or changes
  // fails the case.
  EXPECT_EQ(TXMLDocument::loadFromMemory(GetParam())->saveToBytes(), GetParam());
}

// The three cover an internal DTD whose entity stays a reference in an attribute and in text;
// comments and an instruction outside the root, a prefixed attribute with &#10; and &#9;, and
// CDATA; and a carriage return reference with escaped markup characters beside unescaped quotes.
INSTANTIATE_TEST_SUITE_P(
    All, ReadsBackTest,
    testing::Values(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e \"&#233;t&#233;\">\n<!ELEMENT r ANY>\n]>\n"
        "<r a=\"&e;\"><v>x &e; y</v></r>\n",
        "<?xml version=\"1.0\"?>\n<!--before-->\n<?pi data?>\n<r xmlns=\"urn:a\" xmlns:p=\"urn:b\" p:a=\"1&#10;2&#9;3\">"
        "a <b/> c<![CDATA[ <&> ]]><p:d/></r>\n<!--after-->\n",
        "<r>line&#13;\nbreak &lt;&amp;&gt; \"'</r>\n"));

// Whatever a save writes loads again from the file.
TEST(Save, TextAsLongAsALoadTakesLoadsAgain) {
  TempDir dir;
  Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory("<r><v>1</v></r>");
  // 10,000,000 is the longest text that still loads; one character more is refused by
  // TextLongerThanALoadTakes.
  doc->documentElement()->childNodes()->at(0)->setText(std::u16string(10'000'000, u'x'));
  doc->saveToFile(u16(dir / "out.xml"));
  Ref<TXMLDocument> again = TXMLDocument::loadFromFile(u16(dir / "out.xml"));
  // size() counts UTF-16 units, and every 'x' is one unit, so it equals the 10,000,000 characters
  // written.
  EXPECT_EQ(again->documentElement()->childNodes()->at(0)->text().size(), 10'000'000u);
}

TEST(Save, EmptyFileNameFails) { EXPECT_THROW(smallDocument()->saveToFile(u""), EXMLDocError); }

// U+0000 would end the name early and a lone surrogate has no UTF-8 form:
// either would write another file than the one named.
TEST(Save, FileNameThatNoFileCanHaveIsRefusedAndWritesNothing) {
  TempDir dir;
  // The explicit length 2 keeps the tail whole, since building from the literal alone would stop
  // at the U+0000 and leave it empty. u"\xD800" is a high surrogate with no low one after it.
  for (const std::u16string& tail : {std::u16string(u"\0b", 2), std::u16string(u"\xD800")}) {
    try {
      // The tail follows "out.xml" directly, so a save that let it through would create out.xml or
      // a name with other bytes than those given.
      smallDocument()->saveToFile(u16(dir / "out.xml") + tail);
      ADD_FAILURE() << "saved";
    } catch (const EXMLDocError& e) {
      EXPECT_STREQ(e.what(), "The file name holds U+0000 or a lone surrogate, which no file name can hold");
    }
  }
  // The folder stays empty in both cases, so out.xml itself was never created.
  EXPECT_TRUE(dir.entries().empty());
}

TEST(Save, UnknownEncodingFailsAndWritesNothing) {
  TempDir dir;
  Ref<TXMLDocument> doc = smallDocument();
  // No converter takes this name. The folder must stay empty, so no temporary or target file may
  // remain after the failure.
  doc->setEncoding(u"X-NO-SUCH-ENCODING");
  EXPECT_THROW(doc->saveToFile(u16(dir / "out.xml")), EXMLDocError);
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
