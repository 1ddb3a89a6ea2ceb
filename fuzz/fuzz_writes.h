// The writes the fuzz targets make on whatever loaded, chosen by the input:
// the generic node operations that change a tree (creating look-ups of
// children and attributes, setText, setAttribute, remove), each checked
// against what the node layer promises, and the text conversion.
//
// An input is the file to load, optionally followed by opsMarker and the
// bytes that choose the writes; without the marker the file's own bytes
// choose them.
#pragma once

#include "fuzz/fuzz_support.h"

#include <climits>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

inline constexpr std::string_view opsMarker = "\n#ops\n";

struct Input {
  std::string_view file;
  std::string_view ops;
};
inline Input splitInput(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t at = all.find(opsMarker);
  if (at == std::string_view::npos) return {all, all};
  return {all.substr(0, at), all.substr(at + opsMarker.size())};
}

// Names that the documents use, spelled with and without a prefix, the
// namespace declarations, and names no XML file can hold.
inline constexpr const char16_t* opNames[] = {
    u"versao", u"infCons",  u"xServ",    u"UF",    u"IE",      u"CNPJ", u"CPF",        u"infCad",
    u"ender",  u"cStat",    u"xNome",    u"xLgr",  u"n:infCons", u"q:versao", u"n:versao", u"xmlns",
    u"xmlns:q", u"a",       u"a b",      u"",      u"x=\"1\" y", u"1a",   u"\u00E9",    u"a:b:c",
};

// Values that XML must escape, that a comment, a CDATA section or an
// instruction cannot hold, white space that a load drops, characters that
// XML or a narrow encoding cannot hold, and a lone surrogate.
inline constexpr const char16_t* opValues[] = {
    u"",       u"2.00",  u" ",       u"\t\r\n",  u"a&b<c>\"'", u"]]>",   u"--",     u"a-",
    u"?>",     u"&amp;", u"\u20AC",  u"\u0001",  u"\uFFFE",    u"\U0001F600", u"\xD800", u"x\xDC00y",
};

class Ops {
 public:
  explicit Ops(std::string_view bytes) : bytes_(bytes) {}
  bool done() const { return at_ >= bytes_.size(); }
  uint8_t byte() { return done() ? 0 : static_cast<uint8_t>(bytes_[at_++]); }
  // One of n choices (0 for none).
  size_t below(size_t n) { return n ? byte() % n : 0; }
  // A position: mostly small, sometimes just outside a list or far off.
  int32_t position() {
    uint8_t b = byte();
    switch (b % 8) {
      case 0: return -1;
      case 1: return -2;
      case 2: return INT32_MIN;
      case 3: return INT32_MAX;
      default: return b / 8;
    }
  }
  std::u16string name() { return opNames[below(std::size(opNames))]; }
  // A value from the table, or up to 31 UTF-16 units as the input spells them.
  std::u16string value() {
    uint8_t b = byte();
    if (b < 160) return opValues[b % std::size(opValues)];
    std::u16string v;
    for (size_t n = b % 32; n > 0 && !done(); --n) {
      const unsigned low = byte();
      v += static_cast<char16_t>(low | byte() << 8);
    }
    return v;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

inline bool hasLoneSurrogate(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
      ++i;
    else if (s[i] >= 0xD800 && s[i] <= 0xDFFF)
      return true;
  }
  return false;
}

// A value in quotes, every character outside printable ASCII as \uXXXX.
inline std::string shown(std::u16string_view s) {
  std::string out = "\"";
  for (char16_t c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out + "\"";
}

// A node took value; read is what it reads now (nullopt: the read threw).
// It must read the value back, except that a lone surrogate, which UTF-8
// cannot hold, may be read otherwise as long as the document then refuses
// to save rather than write something else in its place.
inline void checkReadBack(std::string_view what, const std::u16string& value,
                          const std::optional<std::u16string>& read, const Ref<TXMLDocument>& doc) {
  if (read == value) return;
  if (hasLoneSurrogate(value) && !expect<EXMLDocError>("saveToBytes", [&] { return doc->saveToBytes(); })) return;
  finding(std::string(what) + " took a value that no read gives back: wrote " + shown(value) + ", read " +
          (read ? shown(*read) : std::string("an error")));
}

// For the trace: a node of the pool by its place there, kind and name.
inline std::string label(const Pool& pool, size_t i) {
  static constexpr const char* kinds[] = {"element", "attribute", "text", "cdata", "entity reference",
                                          "instruction", "comment", "other"};
  const Ref<IXMLNode>& n = pool[i];
  return "node " + std::to_string(i) + " (" + kinds[static_cast<int>(n->nodeType())] + " " + toUtf8(n->nodeName()) +
         ")";
}
// One generic operation on a node of the pool, another node of the pool
// being the one removed.
inline void genericWrite(Ops& ops, Pool& pool) {
  if (pool.empty()) return;
  const size_t at = ops.below(pool.size());
  Ref<IXMLNode> node = pool[at];
  Ref<TXMLDocument> doc = node->ownerDocument();
  switch (ops.below(8)) {
    case 0: {
      std::u16string name = ops.name();
      if (tracing()) trace(label(pool, at) + ": childNodes()->findOrCreate(" + shown(name) + ")");
      auto child = expect<EXMLDocError>("a child's creating look-up", [&] { return node->childNodes()->findOrCreate(name); });
      if (!child) return;
      if (!*child) finding("the creating look-up of a child gave nothing");
      if ((*child)->nodeType() != TNodeType::Element) finding("the creating look-up of a child gave no element");
      if (!node->childNodes()->find(name)) finding("a child that the creating look-up gave is not found by name");
      pool.add(*child);
      return;
    }
    case 1: {
      std::u16string name = ops.name();
      if (tracing()) trace(label(pool, at) + ": attributeNodes()->findOrCreate(" + shown(name) + ")");
      auto attribute =
          expect<EXMLDocError>("an attribute's creating look-up", [&] { return node->attributeNodes()->findOrCreate(name); });
      if (!attribute) return;
      if (!*attribute) finding("the creating look-up of an attribute gave nothing");
      if ((*attribute)->nodeType() != TNodeType::Attribute)
        finding("the creating look-up of an attribute gave no attribute");
      pool.add(*attribute);
      return;
    }
    case 2: {
      std::u16string value = ops.value();
      if (tracing()) trace(label(pool, at) + ": setText(" + shown(value) + ")");
      if (!expect<EXMLDocError>("setText", [&] {
            node->setText(value);
            return true;
          }))
        return;
      checkReadBack("setText", value, expect<EXMLDocError>("text() after setText", [&] { return node->text(); }),
                    doc);
      return;
    }
    case 3: {
      std::u16string name = ops.name();
      std::optional<std::u16string> value;
      if (ops.byte() % 4) value = ops.value();
      if (tracing())
        trace(label(pool, at) + ": setAttribute(" + shown(name) + ", " + (value ? shown(*value) : "nullopt") + ")");
      if (!expect<EXMLDocError>("setAttribute", [&] {
            node->setAttribute(name, value);
            return true;
          }))
        return;
      if (!value) return;
      auto read = expect<EXMLDocError>("attribute() after setAttribute", [&] { return node->attribute(name); });
      checkReadBack("setAttribute", *value, read ? *read : std::nullopt, doc);
      return;
    }
    case 4:
    case 5: {
      const bool children = ops.byte() % 2;
      Ref<IXMLNodeList> list = children ? node->childNodes() : node->attributeNodes();
      const size_t which = ops.below(pool.size());
      Ref<IXMLNode> other = pool[which];
      if (tracing())
        trace(label(pool, at) + (children ? ": childNodes()" : ": attributeNodes()") + "->remove(" +
              label(pool, which) + ")");
      const int32_t count = list->count();
      if (!expect<EXMLDocError>("remove", [&] {
            list->remove(other);
            return true;
          }))
        return;
      if (list->count() != count - 1) finding("remove took other than one node out of the list");
      return;
    }
    case 6: {
      const bool children = ops.byte() % 2;
      Ref<IXMLNodeList> list = children ? node->childNodes() : node->attributeNodes();
      int32_t index = ops.position();
      if (tracing())
        trace(label(pool, at) + (children ? ": childNodes()" : ": attributeNodes()") + "->at(" +
              std::to_string(index) + ")");
      if (auto found = expect<EListError>("at", [&] { return list->at(index); })) pool.add(*found);
      return;
    }
    default: {
      if (tracing()) trace(label(pool, at) + ": text()");
      if (auto text = expect<EXMLDocError>("text()", [&] { return node->text(); })) checkLength("text()", *text);
      return;
    }
  }
}

// The code points of well-formed UTF-8, and whether anything was not.
struct Decoded {
  std::u32string points;
  bool malformed = false;
};
inline Decoded decodeStrictly(std::string_view s) {
  Decoded d;
  for (size_t i = 0; i < s.size();) {
    auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    unsigned char b = at(0);
    size_t len = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    bool ok = len != 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) ok = (at(k) & 0xC0) == 0x80;
    // No overlong form, no surrogate, nothing past U+10FFFF.
    if (ok && len == 3) ok = !(b == 0xE0 && at(1) < 0xA0) && !(b == 0xED && at(1) >= 0xA0);
    if (ok && len == 4) ok = !(b == 0xF0 && at(1) < 0x90) && !(b == 0xF4 && at(1) >= 0x90);
    if (!ok) {
      d.malformed = true;
      ++i;
      continue;
    }
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) c = (c << 6) | (at(k) & 0x3F);
    d.points += c;
    i += len;
  }
  return d;
}

// toUtf16 of any bytes: well-formed UTF-8 converts exactly and back; from
// malformed UTF-8 no well-formed character is lost, and the damage shows as
// U+FFFD, unless the conversion refuses with an error.
inline void checkTextConversion(std::string_view bytes) {
  std::optional<std::u16string> converted;
  try {
    converted = toUtf16(bytes);
  } catch (const std::exception&) {
  }
  const Decoded d = decodeStrictly(bytes);
  if (!d.malformed) {
    if (!converted) finding("toUtf16 refused well-formed UTF-8");
    if (toUtf8(*converted) != bytes) finding("well-formed UTF-8 does not come back from toUtf16 and toUtf8");
    return;
  }
  if (!converted) return;
  std::u32string kept;
  bool replaced = false;
  for (size_t i = 0; i < converted->size(); ++i) {
    char32_t c = (*converted)[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < converted->size() && (*converted)[i + 1] >= 0xDC00 &&
        (*converted)[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + ((*converted)[++i] - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
      finding("toUtf16 of malformed UTF-8 gave a lone surrogate");
    if (c == 0xFFFD)
      replaced = true;
    else
      kept += c;
  }
  std::u32string wanted;
  for (char32_t c : d.points)
    if (c != 0xFFFD) wanted += c;
  if (kept != wanted) finding("toUtf16 of malformed UTF-8 lost or invented a character");
  if (!replaced) finding("toUtf16 of malformed UTF-8 shows no replacement character");
}

}  // namespace fuzz
