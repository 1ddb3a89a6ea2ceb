// The heap of a benchmark program, counted: every block that the global
// operator new or libxml2 allocates once install() has run, with its usable
// size. One thread at a time; the counters are atomic only so that a stray
// allocation on another thread does not tear them.
#pragma once

#include <cstddef>

namespace heapcount {

// Routes libxml2's allocations through the counter. Call first thing in
// main, before libxml2 allocates anything, so that every block it frees was
// counted. False when libxml2 refused.
bool install();

size_t bytesNow();
size_t allocations();  // blocks allocated so far (not less the freed ones)

// The largest rise of the heap over its level when the scope began.
class PeakScope {
 public:
  PeakScope();
  size_t rise() const;

 private:
  size_t base_;
};

}  // namespace heapcount
