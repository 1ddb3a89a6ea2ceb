// The four failures of the document layer, and their common base, which
// carries the message (UTF-8).
#pragma once

#include <stdexcept>
#include <string>

class EXMLLayerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be read or parsed. The message names the reason and,
// where the parser got that far, the line (once, where the reason names it).
class EDOMParseError : public EXMLLayerError {
 public:
  EDOMParseError(const std::string& reason, int line);
  const std::string& reason() const { return reason_; }
  int line() const { return line_; }  // 0 when no line applies

 private:
  std::string reason_;
  int line_;
};

// A node asked for an interface it does not have.
class EIntfCastError : public EXMLLayerError {
 public:
  using EXMLLayerError::EXMLLayerError;
};

// A node operation the tree does not allow, or a failed save.
class EXMLDocError : public EXMLLayerError {
 public:
  using EXMLLayerError::EXMLLayerError;
};

// A position outside a list: "List index out of bounds (%d)".
class EListError : public EXMLLayerError {
 public:
  explicit EListError(long long index);
};
