// Saving whatever a fuzz target holds and loading it again: a save either
// refuses with EXMLDocError and writes nothing, or writes a file that loads
// to the same content; saving the reloaded document reaches a fixed point.
#pragma once

#include "fuzz/fuzz_support.h"

#include <exception>
#include <string>
#include <string_view>

namespace fuzz {

// White space as a load sees it: text of nothing else is not kept.
inline bool isBlank(std::u16string_view text) {
  for (char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
  return true;
}

// The content of the tree under node as a reader of its saved file finds
// it: text nodes side by side count as one, text of white space only as
// none, and an entity reference stands for itself. Names carry their
// namespace URI in braces.
inline void describe(const Ref<IXMLNode>& node, std::u16string& out) {
  switch (node->nodeType()) {
    case TNodeType::Element: {
      out += u"<{" + node->namespaceURI() + u"}" + node->nodeName();
      Ref<IXMLNodeList> attributes = node->attributeNodes();
      for (int32_t i = 0, n = attributes->count(); i < n; ++i) {
        Ref<IXMLNode> a = attributes->at(i);
        // A value that holds an entity reference may refuse to be read.
        auto value = expect<EXMLDocError>("an attribute's value", [&] { return a->text(); });
        if (value) checkLength("an attribute's value", *value);
        out += u" {" + a->namespaceURI() + u"}" + a->nodeName() + (value ? u"=\"" + *value + u"\"" : u"=?");
      }
      out += u">";
      std::u16string text;
      auto endText = [&] {
        if (!isBlank(text)) out += u"\"" + text + u"\"";
        text.clear();
      };
      Ref<IXMLNodeList> children = node->childNodes();
      for (int32_t i = 0, n = children->count(); i < n; ++i) {
        Ref<IXMLNode> child = children->at(i);
        if (child->nodeType() == TNodeType::Text) {
          text += child->text();
        } else {
          endText();
          describe(child, out);
        }
      }
      endText();
      out += u"</>";
      return;
    }
    case TNodeType::Text: out += u"\"" + node->text() + u"\""; return;
    case TNodeType::CData: out += u"<![CDATA[" + node->text() + u"]]>"; return;
    case TNodeType::Comment: out += u"<!--" + node->text() + u"-->"; return;
    case TNodeType::ProcessingInstr: out += u"<?" + node->nodeName() + u" " + node->text() + u"?>"; return;
    case TNodeType::EntityRef: out += u"&" + node->nodeName() + u";"; return;
    default: out += u"<!" + node->nodeName() + u">"; return;
  }
}

inline std::u16string describe(const Ref<IXMLNode>& node) {
  std::u16string out;
  describe(node, out);
  return out;
}

inline bool startsWithDeclaration(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes.substr(0, 5) == "<?xml";
}

// Saves the document of root to bytes and to path. Unless the save refused,
// the file must load again through load (the target's document function,
// path -> root) to the same content, and the document loaded must save to
// bytes that load and save to themselves. file: what was loaded at first.
template <class Load>
void checkSaveAndReload(const Ref<IXMLNode>& root, const std::string& path, Load&& load, std::string_view file) {
  Ref<TXMLDocument> doc = root->ownerDocument();
  const std::u16string before = describe(root);
  auto bytes = expect<EXMLDocError>("saveToBytes", [&] { return doc->saveToBytes(); });
  if (!bytes) return;
  expect<>("saveToFile", [&] {
    doc->saveToFile(toUtf16(path));
    return true;
  });
  if (readFile(path) != *bytes) finding("saveToFile wrote other bytes than saveToBytes gives");
  // A file that begins with its root (or a comment, or a DTD) has no
  // declaration, and its document is saved without one.
  if (!file.empty() && file[0] == '<' && !startsWithDeclaration(file) && startsWithDeclaration(*bytes))
    finding("a file without an XML declaration was saved with one");

  Ref<IXMLNode> again;
  try {
    again = load(path);
  } catch (const std::exception& e) {
    finding("a saved file does not load again: " + std::string(e.what()) + "\n--- saved file:\n" + *bytes);
  }
  const std::u16string after = describe(again);
  if (after != before) {
    // Where the two first differ, with some context.
    size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
    const size_t from = at > 120 ? at - 120 : 0;
    finding("a saved file loads to other content\n--- before the save, from character " + std::to_string(from) +
            ":\n" + toUtf8(before.substr(from, 240)) + "\n--- after the load:\n" + toUtf8(after.substr(from, 240)) +
            "\n--- saved file:\n" + *bytes);
  }

  const std::string second = *expect<>("saving a reloaded document", [&] { return again->ownerDocument()->saveToBytes(); });
  if (second == *bytes) return;
  // The first save may differ from the second where the tree held what a
  // load does not make (empty or adjacent text nodes); the second is final.
  try {
    if (TXMLDocument::loadFromMemory(second)->saveToBytes() != second)
      finding("saving a saved file once more gives other bytes\n--- saved file:\n" + second);
  } catch (const std::exception& e) {
    finding("a second save does not load or save again: " + std::string(e.what()) + "\n--- saved file:\n" + second);
  }
}

}  // namespace fuzz
