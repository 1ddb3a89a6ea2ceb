// Documents: creating, loading, binding the root, saving. A document is
// written only when saveToFile or saveToBytes is called; nothing the layer
// adds to the tree brings white space or indentation with it.
#pragma once

#include "xmlnode.h"

#include <memory>
#include <string>
#include <string_view>

struct _xmlDoc;
namespace xmlimpl {
struct DocumentState;
}

class TXMLDocument : public std::enable_shared_from_this<TXMLDocument> {
 public:
  // An empty document whose declaration holds only that version. This,
  // setEncoding and bindRoot refuse text the tree cannot hold as every write
  // does (xmlnode.h), and then change nothing.
  static Ref<TXMLDocument> create(const std::u16string& version = u"1.0");
  // Reads and parses a file: no DTD is loaded, no entity substituted, nothing
  // reached through the network or another file; text of white space only is
  // not kept. Throws EDOMParseError with the first error that the parser or
  // anything it called reported (reason and line; warnings and namespace
  // errors aside, whose names the tree keeps as written), also for a read
  // error, for a declared encoding that no converter of ours reads
  // faithfully, and for a name that is not a regular file (a folder, named
  // pipe, socket or device), which is refused without waiting on it. A load
  // that runs out of memory fails so too, never giving part of the file.
  //
  // A load has limits, each named by the error that refuses a file: 96 MiB
  // of file, 640 MiB of memory held by the parse, 256 attributes and
  // namespace declarations on one element (checked before the parser sees
  // the tag); and it refuses a NUL character, at which the parser would
  // stop as though the file ended there. Nothing is printed.
  //
  // libxml2's external entity loader and allocator are replaced, for the
  // whole process (the allocator counts, and otherwise allocates as before);
  // a plain xmlReadFile in the same process therefore fails.
  static Ref<TXMLDocument> loadFromFile(const std::u16string& fileName);
  // The same for bytes in memory, read as a file's would be, under the same
  // limits.
  static Ref<TXMLDocument> loadFromMemory(std::string_view bytes, const std::string& name = "memory");

  ~TXMLDocument();
  TXMLDocument(const TXMLDocument&) = delete;
  TXMLDocument& operator=(const TXMLDocument&) = delete;

  // Binds the root element: creates it (no prefix, the namespace declared as
  // default) when the document has none, and returns it wrapped in cls when
  // it matches tag and namespace, else in the plain node class.
  Ref<IXMLNode> bindRoot(std::u16string_view tag, NodeClass cls, std::u16string_view ns);
  Ref<IXMLNode> documentElement();

  std::u16string version() const;
  std::u16string encoding() const;
  void setEncoding(const std::u16string& encoding);

  // The document as its declaration's encoding writes it (UTF-8 without one).
  // The XML declaration stays as loaded: a document loaded from a file
  // without one is written without one while no encoding is set on it.
  // What is written must load again as this tree: the bytes are parsed as
  // loading a file parses them, in the same pieces and under the same limits,
  // and compared with the tree (kinds, names,
  // namespaces, attributes and their values, texts, in order; text of white
  // space only aside, as loading drops it). Anything that would not come back
  // alike throws EXMLDocError naming its place: a character XML cannot hold,
  // one the encoding cannot write where no reference may stand (a name, a
  // comment), a comment holding "--", an instruction holding "?>", a name
  // that is no XML name, a namespace URI that reads back otherwise, an
  // encoding no reader of ours recognises, a carriage return in a comment,
  // a text longer than the parser takes, a file over a load's limits. A
  // save that runs out of memory throws EXMLDocError too.
  std::string saveToBytes() const;
  // Writes saveToBytes() so that a failure never leaves the file
  // half-written: through a hidden temporary file in the same folder, named
  // ".<start of the file's name>.saving-XXXXXX" (within any file system's
  // name limit, so that every name the folder takes can be saved), which is
  // flushed to the disk and renamed over the target; then the folder is
  // flushed, so that the new name outlives a power cut. Once renamed, the
  // file is saved: should the folder's flush fail (or the folder not be
  // readable), the call still succeeds, and only a power cut before the
  // system writes the folder back could bring back the earlier file.
  //
  // - A symbolic link (or a chain of them) is followed: the file it points to
  //   is written, also when it does not exist yet, and the link stays.
  // - An existing target that is not a regular file (a folder, named pipe,
  //   socket or device) is refused, and so is one that this process may not
  //   write, or that nobody may write: root, whom the system lets write
  //   anything, is held to the file's mode bits too, so that a read-only
  //   file stays so. Both throw before anything is written.
  // - The new file takes the mode of the file it replaces and, where the
  //   process may give them (root may; a user may keep a group he belongs
  //   to), its owner and group; else it is the process's own. A new file
  //   gets 0666 less the umask. Other names of a file with hard links keep
  //   its earlier content; extended attributes and ACLs are not carried over.
  //
  // Throws EXMLDocError ("Cannot save \"path\": why") when anything fails;
  // the earlier file is then as it was. A crash or power cut before the
  // rename can leave the hidden temporary file beside the target, never a
  // half-written target.
  void saveToFile(const std::u16string& fileName) const;

 private:
  // The object over a node, made under its host's registrations when the
  // node has none yet.
  TXMLNode* wrap(_xmlNode* node, TXMLNode* host);
  friend class TXMLNode;
  friend class TXMLNodeCollection;
  explicit TXMLDocument(std::unique_ptr<xmlimpl::DocumentState> state);
  // The document over doc, which it owns from the call on, even when the
  // call throws.
  static Ref<TXMLDocument> takeOwnership(_xmlDoc* doc);
  // A document over the tree a parse made, which it now owns.
  static Ref<TXMLDocument> takeLoaded(_xmlDoc* doc);
  TXMLNode* adopt(std::unique_ptr<TXMLNode> node);

  std::unique_ptr<xmlimpl::DocumentState> state_;
};
