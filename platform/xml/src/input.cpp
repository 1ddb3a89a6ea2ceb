#include "input.h"

#include "budget.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace xmlimpl {

namespace {

// The characters the scan tells apart, in the code pages of EBCDIC that
// libxml2 reads (037, 1047 and their kin: brackets stand at two places);
// every other byte is a character of no interest to it.
uint32_t fromEbcdic(unsigned char b) {
  switch (b) {
    case 0x00: return 0;
    case 0x25:
    case 0x15: return '\n';
    case 0x0D: return '\r';
    case 0x4C: return '<';
    case 0x6E: return '>';
    case 0x5A: return '!';
    case 0x6F: return '?';
    case 0x61: return '/';
    case 0x60: return '-';
    case 0x7E: return '=';
    case 0x7F: return '"';
    case 0x7D: return '\'';
    case 0xBA:
    case 0xAD: return '[';
    case 0xBB:
    case 0xBD: return ']';
    default: return 0x80;
  }
}

std::string hex(uint32_t c) {
  char s[16];
  std::snprintf(s, sizeof s, "U+%04X", static_cast<unsigned>(c));
  return s;
}

bool endsName(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>' || c == '='; }

}  // namespace

EDOMParseError tooLarge() {
  return EDOMParseError("The document is larger than " + std::to_string(kMaxDocumentBytes / kMiB) +
                            " MiB, the most a document may be",
                        0);
}

void MarkupScan::refuse(const std::string& reason) {
  if (!refusal_) refusal_.emplace(reason, line_);
}

void MarkupScan::decide() {
  auto b = [this](int i) { return static_cast<unsigned char>(head_[i]); };
  if ((b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF) || (b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) == '<'))
    width_ = Width::FourBig;
  else if ((b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0) || (b(0) == '<' && b(1) == 0 && b(2) == 0 && b(3) == 0))
    width_ = Width::FourLittle;
  else if ((b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0 && b(1) == '<' && b(2) == 0 && b(3) == '?'))
    width_ = Width::TwoBig;
  else if ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == '<' && b(1) == 0 && b(2) == '?' && b(3) == 0))
    width_ = Width::TwoLittle;
  else if (b(0) == 0x4C && b(1) == 0x6F && b(2) == 0xA7 && b(3) == 0x94)
    width_ = Width::Ebcdic;
  else
    width_ = Width::One;
}

void MarkupScan::feed(const char* bytes, size_t n) {
  if (width_ == Width::Undecided) {
    const size_t taken = std::min(n, 4 - head_.size());
    head_.append(bytes, taken);
    bytes += taken;
    n -= taken;
    if (head_.size() < 4) return;
    decide();
    std::string head;
    head.swap(head_);
    feed(head.data(), head.size());
  }
  const size_t size = width_ == Width::FourBig || width_ == Width::FourLittle ? 4
                      : width_ == Width::TwoBig || width_ == Width::TwoLittle ? 2
                                                                               : 1;
  auto* p = reinterpret_cast<const unsigned char*>(bytes);
  auto* end = p + n;
  if (!unit_.empty()) {
    while (unit_.size() < size && p < end) unit_ += static_cast<char>(*p++);
    if (unit_.size() < size) return;
    std::string unit;
    unit.swap(unit_);
    feed(unit.data(), size);
  }
  for (; end - p >= static_cast<ptrdiff_t>(size) && !refusal_; p += size) {
    if (width_ == Width::One) {
      p = state_ == State::StartTag && !nameDone_ ? takeName(p, end) : skipsPlainBytes() ? skipPlain(p, end) : p;
      if (p == end) break;
    }
    uint32_t c;
    switch (width_) {
      case Width::TwoLittle: c = p[0] | p[1] << 8; break;
      case Width::TwoBig: c = p[0] << 8 | p[1]; break;
      case Width::FourLittle: c = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; break;
      case Width::FourBig: c = static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; break;
      case Width::Ebcdic: c = fromEbcdic(p[0]); break;
      default: c = p[0]; break;
    }
    if (size == 2 && !pairs(c)) continue;
    step(c);
  }
  if (p < end) unit_.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
}

namespace {
// The bytes that no state of the scan looks at but to remember them as
// the last seen: all but markup, quotes, line ends and NUL.
constexpr std::array<bool, 256> plainBytes() {
  std::array<bool, 256> plain{};
  for (int b = 0; b < 256; ++b) plain[b] = true;
  for (unsigned char b : {'\0', '\n', '\r', '<', '>', '=', '"', '\'', '!', '?', '/', '-', '[', ']', '&'})
    plain[b] = false;
  return plain;
}
constexpr std::array<bool, 256> kPlain = plainBytes();
}  // namespace

// Every state but those that look at each character (the ones right after
// "<" and "<!", and a start tag's name) passes over plain bytes alike.
bool MarkupScan::skipsPlainBytes() const {
  switch (state_) {
    case State::Open:
    case State::Bang:
    case State::BangDash:
    case State::SubsetOpen:
    case State::SubsetBang:
    case State::SubsetBangDash: return false;
    case State::StartTag: return nameDone_;
    default: return true;
  }
}

// Passes over a run of plain bytes as step would, byte by byte: they only
// become the last seen. Most of a file is such runs.
const unsigned char* MarkupScan::skipPlain(const unsigned char* p, const unsigned char* end) {
  const unsigned char* q = p;
  while (q < end && kPlain[*q]) ++q;
  if (q != p) {
    afterCr_ = false;
    last_[0] = q - p == 1 ? last_[1] : 'a';
    last_[1] = 'a';
  }
  return q;
}

// Takes a run of a start tag's name as step would, byte by byte: ASCII
// characters up to the 64th; what ends the name, or a byte that no longer
// fits, is left to step.
const unsigned char* MarkupScan::takeName(const unsigned char* p, const unsigned char* end) {
  const unsigned char* q = p;
  const unsigned char* most = p + std::min<size_t>(static_cast<size_t>(end - p), 64 - std::min<size_t>(name_.size(), 64));
  while (q < most && *q != 0 && *q < 0x80 && !endsName(*q)) ++q;
  if (q != p) {
    name_.append(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
    afterCr_ = false;
    last_[0] = q - p == 1 ? last_[1] : q[-2];
    last_[1] = q[-1];
  }
  return q;
}

// libxml2 stops at a lone surrogate of UTF-16 where it converts the bytes,
// ahead of the parser, which then reports what the missing rest implies.
bool MarkupScan::pairs(uint32_t& c) {
  const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
  if (highSurrogate_ && !low) {
    refuse("The document holds half a UTF-16 surrogate pair (" + hex(highSurrogate_) + ") without the other half");
    return false;
  }
  if (!highSurrogate_ && low) {
    refuse("The document holds half a UTF-16 surrogate pair (" + hex(c) + ") without the other half");
    return false;
  }
  if (high) {
    highSurrogate_ = c;
    return false;
  }
  if (low) {
    highSurrogate_ = 0;
    c = 0x80;
  }
  return true;
}

void MarkupScan::step(uint32_t c) {
  if (c == '\n') {
    if (!afterCr_) ++line_;
  } else if (c == '\r') {
    ++line_;
  }
  afterCr_ = c == '\r';
  if (c == 0) return refuse("The document holds a NUL character, which XML does not allow");

  const uint32_t before = last_[0], previous = last_[1];
  last_[0] = previous;
  last_[1] = c;
  auto enter = [this](State s) {
    state_ = s;
    last_[0] = last_[1] = 0;
  };
  auto quoted = [this, c]() {
    if (quote_) {
      if (c == static_cast<uint32_t>(quote_)) quote_ = 0;
      return true;
    }
    if (c == '"' || c == '\'') {
      quote_ = static_cast<char>(c);
      return true;
    }
    return false;
  };

  switch (state_) {
    case State::Content:
      if (c == '<') state_ = State::Open;
      break;
    case State::Open:
      if (c == '!') {
        state_ = State::Bang;
      } else if (c == '?') {
        enter(State::Instruction);
      } else if (c == '/') {
        state_ = State::Tag;
      } else {
        state_ = State::StartTag;
        attributes_ = 0;
        name_.clear();
        nameDone_ = c >= 0x80;
        if (!nameDone_) name_ += static_cast<char>(c);
      }
      break;
    case State::StartTag:
      if (!nameDone_) {
        if (endsName(c)) {
          nameDone_ = true;
        } else if (c < 0x80 && name_.size() < 64) {
          name_ += static_cast<char>(c);
          break;
        } else {
          name_.clear();
          nameDone_ = true;
          break;
        }
      }
      if (quoted()) break;
      if (c == '>') {
        state_ = State::Content;
      } else if (c == '=' && ++attributes_ > kMaxAttributes) {
        refuse((name_.empty() ? std::string("An element") : "The element \"" + name_ + "\"") + " has more than " +
               std::to_string(kMaxAttributes) + " attributes and namespace declarations, the most an element may have");
      }
      break;
    case State::Tag:
      if (c == '>') state_ = State::Content;
      break;
    case State::Bang:
      if (c == '-')
        state_ = State::BangDash;
      else if (c == '[')
        enter(State::CData);
      else
        state_ = State::Declaration;
      break;
    case State::BangDash:
      if (c == '-')
        enter(State::Comment);
      else
        state_ = State::Declaration;
      break;
    case State::Comment:
      if (c == '>' && before == '-' && previous == '-') state_ = State::Content;
      break;
    case State::CData:
      if (c == '>' && before == ']' && previous == ']') state_ = State::Content;
      break;
    case State::Instruction:
      if (c == '>' && previous == '?') state_ = State::Content;
      break;
    case State::Declaration:
      if (quoted()) break;
      if (c == '[') state_ = State::Subset;
      if (c == '>') state_ = State::Content;
      break;
    case State::Subset:
      if (c == '<') state_ = State::SubsetOpen;
      if (c == ']') state_ = State::Declaration;
      break;
    case State::SubsetOpen:
      if (c == '!')
        state_ = State::SubsetBang;
      else if (c == '?')
        enter(State::SubsetInstruction);
      else
        state_ = State::SubsetDeclaration;
      break;
    case State::SubsetBang:
      state_ = c == '-' ? State::SubsetBangDash : State::SubsetDeclaration;
      break;
    case State::SubsetBangDash:
      if (c == '-')
        enter(State::SubsetComment);
      else
        state_ = State::SubsetDeclaration;
      break;
    case State::SubsetComment:
      if (c == '>' && before == '-' && previous == '-') state_ = State::Subset;
      break;
    case State::SubsetInstruction:
      if (c == '>' && previous == '?') state_ = State::Subset;
      break;
    case State::SubsetDeclaration:
      // A literal may hold markup that libxml2 parses where the entity is
      // used: each "=" after its last "<" counts as an attribute, and so does
      // each reference, which may stand for one.
      if (quote_) {
        if (c == static_cast<uint32_t>(quote_))
          quote_ = 0;
        else if (c == '<')
          attributes_ = 0;
        else if ((c == '=' || c == '&') && ++attributes_ > kMaxAttributes)
          refuse("An element in the document type declaration has more than " + std::to_string(kMaxAttributes) +
                 " attributes and namespace declarations, the most an element may have");
        break;
      }
      if (c == '"' || c == '\'') {
        quote_ = static_cast<char>(c);
        attributes_ = 0;
      } else if (c == '>') {
        state_ = State::Subset;
      }
      break;
  }
}

int Input::read(void* input, char* buffer, int len) {
  auto* in = static_cast<Input*>(input);
  try {
    return in->next(buffer, len);
  } catch (...) {
    // Out of memory for a message: the parse fails all the same.
    return -1;
  }
}

int Input::next(char* buffer, int len) {
  if (failure_) return -1;
  // One byte beyond the limit tells a file that grew past it while read.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(std::max(len, 0)),
                                                             kMaxDocumentBytes + 1 - done_));
  size_t n;
  if (fd_ >= 0) {
    ssize_t got;
    while ((got = ::read(fd_, buffer, want)) < 0 && errno == EINTR) {
    }
    if (got < 0) {
      failure_.emplace("Cannot read \"" + path_ + "\": " + std::strerror(errno), 0);
      return -1;
    }
    n = static_cast<size_t>(got);
  } else {
    n = std::min<size_t>(want, bytes_.size() - static_cast<size_t>(done_));
    std::memcpy(buffer, bytes_.data() + done_, n);
  }
  done_ += n;
  if (done_ > kMaxDocumentBytes) {
    failure_.emplace(tooLarge());
    return -1;
  }
  scan_.feed(buffer, n);
  if (scan_.refusal()) {
    failure_ = scan_.refusal();
    return -1;
  }
  return static_cast<int>(n);
}

}  // namespace xmlimpl
