// What one load may take, in one place: the size of the file, the memory
// the parse may hold, and the attributes of one element. A desktop program
// that a large or hostile file pushed into the system's out-of-memory killer
// would lose the unsaved work of its other tab, and libxml2 2.9 checks an
// element's attributes against each other pair by pair, so that many of them
// freeze the window for seconds. The standard's files are a few KB; a
// response of 100 000 records, far beyond any the registry sends, is 54 MB
// and takes some 540 MiB at its peak to load (500 MiB of it libxml2's),
// which these limits leave room for, while no file takes more than some
// 720 MiB before it is refused. The save's read-back parses under the same
// limits, so that whatever a save writes loads again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xmlimpl {

// A file larger than this is refused once opened, and reading stops here
// should it grow meanwhile. A response takes ten times its size to load.
inline constexpr uint64_t kMaxDocumentBytes = 96ull << 20;

// What libxml2 may hold at once while it parses: past this an allocation
// fails, and the load with it. A file of empty elements takes thirty times
// its size, so a file under the size limit can still need it; a response of
// 100 000 records needs 500 MiB.
inline constexpr int64_t kMaxParseMemory = 640ll << 20;

// Attributes and namespace declarations of one element. No element of the
// standard has more than two.
inline constexpr int kMaxAttributes = 256;

// How a limit is named in messages: "96 MiB".
inline constexpr uint64_t kMiB = 1ull << 20;

// Puts libxml2's allocations through the layer's own, which counts them
// while an AllocationWatch lives on the thread. Called once, before libxml2
// allocates anything, by setUpLibxml; the allocator installed before (the C
// library's, or one that a test puts in between) does the allocating.
void installCountingAllocator();

// While one lives, the thread's libxml2 allocations are counted: past the
// limit (none when negative) each fails, and any allocation that fails, for
// the limit or for want of memory, is remembered, as libxml2 does not always
// tell. Watches nest; the innermost counts.
class AllocationWatch {
 public:
  explicit AllocationWatch(int64_t limit);
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  bool failed() const { return failed_; }        // an allocation failed, for any reason
  bool overLimit() const { return overLimit_; }  // one failed for the limit

 private:
  friend struct CountingAllocator;
  int64_t limit_;
  int64_t held_ = 0;  // what was allocated less what was freed meanwhile
  bool failed_ = false;
  bool overLimit_ = false;
  AllocationWatch* outer_;
};

}  // namespace xmlimpl
