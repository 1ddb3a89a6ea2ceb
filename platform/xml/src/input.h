// The bytes a parse reads, from a file or from memory, handed to libxml2 in
// the same pieces either way, under the load's size limit, and looked over
// before libxml2 sees them for what it would take too long over or
// silently drop.
#pragma once

#include "platform/xml/xmlerrors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xmlimpl {

// Looks over the bytes as they come, in the encoding their first four bytes
// tell (as libxml2 tells it: UCS-4, UTF-16 with or without a byte order
// mark, EBCDIC, else a single-byte or ASCII-compatible one), for a start
// tag holding more than kMaxAttributes attributes and namespace
// declarations; for a NUL character, which XML does not allow and at
// which libxml2 stops reading as though the file ended there; and in UTF-16
// for half a surrogate pair, at which libxml2's conversion stops and the
// parser then reports what the missing rest implies. Comments,
// CDATA sections, processing instructions, quoted values and the document
// type declaration are told apart from start tags; in the declaration's
// literals (entity values, attribute defaults), a run of more than
// kMaxAttributes "=" after a "<" counts as such a tag too.
class MarkupScan {
 public:
  // Looks over the next bytes; the refusal, once there is one, stays.
  void feed(const char* bytes, size_t n);
  const std::optional<EDOMParseError>& refusal() const { return refusal_; }

 private:
  enum class State {
    Content, Open, Bang, BangDash, StartTag, Tag, Comment, CData, Instruction, Declaration, Subset,
    SubsetOpen, SubsetBang, SubsetBangDash, SubsetComment, SubsetInstruction, SubsetDeclaration,
  };
  enum class Width { Undecided, One, TwoLittle, TwoBig, FourLittle, FourBig, Ebcdic };

  void decide();
  bool skipsPlainBytes() const;
  const unsigned char* skipPlain(const unsigned char* p, const unsigned char* end);
  const unsigned char* takeName(const unsigned char* p, const unsigned char* end);
  bool pairs(uint32_t& c);
  void step(uint32_t c);
  void refuse(const std::string& reason);

  Width width_ = Width::Undecided;
  std::string head_;  // the first bytes, until they tell the encoding
  std::string unit_;  // the bytes of a character split between two pieces
  State state_ = State::Content;
  char quote_ = 0;        // the quote a value is in, or 0
  int line_ = 1;
  bool afterCr_ = false;  // a CR LF pair ends one line
  uint32_t last_[2] = {0, 0};
  int attributes_ = 0;
  std::string name_;      // of the start tag, while it is ASCII
  bool nameDone_ = false;
  uint32_t highSurrogate_ = 0;  // of UTF-16, until its low half comes
  std::optional<EDOMParseError> refusal_;
};

// The source of a parse: libxml2 calls read for each piece it wants.
class Input {
 public:
  // Reads the open file fd; path names it in messages.
  Input(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  explicit Input(std::string_view bytes) : bytes_(bytes) {}

  // libxml2's read callback: the next piece into buffer, up to len bytes;
  // 0 at the end, -1 when the input fails, after which failure() says why.
  static int read(void* input, char* buffer, int len);
  const std::optional<EDOMParseError>& failure() const { return failure_; }

 private:
  int next(char* buffer, int len);

  int fd_ = -1;
  std::string path_;
  std::string_view bytes_;
  uint64_t done_ = 0;
  MarkupScan scan_;
  std::optional<EDOMParseError> failure_;
};

// "The document is larger than 96 MiB, the most a document may be": for a
// file before it is read, or bytes before they are parsed or written.
EDOMParseError tooLarge();

}  // namespace xmlimpl
