// Where a list was last read by position before a change: the tests of the
// lists as live views make each change from every such place, since a list
// remembers where its last look-up ended.
#pragma once

#include <ostream>

namespace testlists {

enum class Left { Nowhere, AtTheCount, AtTheFirst, InTheMiddle, AtTheLast };
inline constexpr Left kEveryPlace[] = {Left::Nowhere, Left::AtTheCount, Left::AtTheFirst, Left::InTheMiddle,
                                       Left::AtTheLast};

inline const char* nameOf(Left l) {
  switch (l) {
    case Left::Nowhere: return "Nowhere";
    case Left::AtTheCount: return "AtTheCount";
    case Left::AtTheFirst: return "AtTheFirst";
    case Left::InTheMiddle: return "InTheMiddle";
    case Left::AtTheLast: return "AtTheLast";
  }
  return "";
}
inline void PrintTo(Left l, std::ostream* os) { *os << nameOf(l); }

}  // namespace testlists
