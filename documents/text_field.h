// One text value of a document node: the name of its element (or
// attribute), the getter that reads it and the setter that writes it.
#pragma once

#include <string>

template <class Node>
struct TextField {
  const char16_t* key;
  std::u16string (Node::*read)();
  void (Node::*write)(const std::u16string&);

  std::u16string readFrom(Node& node) const { return (node.*read)(); }
  void writeTo(Node& node, const std::u16string& value) const { (node.*write)(value); }
};
