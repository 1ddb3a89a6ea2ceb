/*
 * Counts libxml2's allocations per thread against a limit. Once installCountingAllocator has put
 * CountingAllocator's functions in libxml2's place, each allocation, reallocation and free adjusts
 * the held total of the thread's innermost AllocationWatch by the usable size the C library
 * reports, and any request that would pass the watch's limit fails and is marked. With no watch on
 * the thread, calls go straight to the previously installed allocator uncounted.
 */
#include "budget.h"

#include <libxml/xmlmemory.h>

#include <cstring>

#include <malloc.h>

namespace xmlimpl {

namespace {
// The innermost watch of this thread; each thread counts only its own allocations.
thread_local AllocationWatch* current = nullptr;
xmlFreeFunc underFree = nullptr;
xmlMallocFunc underMalloc = nullptr;
xmlReallocFunc underRealloc = nullptr;
}  // namespace

struct CountingAllocator {
  // A negative limit means unlimited. A reallocation passes its growth, so a shrink, with a
  // negative amount, always fits.
  static bool fits(AllocationWatch* w, int64_t more) {
    if (w->limit_ < 0 || w->held_ + more <= w->limit_) return true;
    w->failed_ = w->overLimit_ = true;
    return false;
  }

  static void* allocate(size_t size) {
    AllocationWatch* w = current;
    if (!w) return underMalloc(size);
    if (!fits(w, static_cast<int64_t>(size))) return nullptr;
    void* p = underMalloc(size);
    if (!p) {
      w->failed_ = true;
      return nullptr;
    }
    // Counts the usable size, which can exceed the request, so held_ may grow by more than the
    // limit check allowed for.
    w->held_ += static_cast<int64_t>(malloc_usable_size(p));
    return p;
  }

  static void* reallocate(void* old, size_t size) {
    AllocationWatch* w = current;
    if (!w) return underRealloc(old, size);
    // realloc with a null block allocates, so nothing was held before.
    const int64_t before = old ? static_cast<int64_t>(malloc_usable_size(old)) : 0;
    if (!fits(w, static_cast<int64_t>(size) - before)) return nullptr;
    void* p = underRealloc(old, size);
    if (!p) {
      w->failed_ = true;
      return nullptr;
    }
    w->held_ += static_cast<int64_t>(malloc_usable_size(p)) - before;
    return p;
  }

  static void release(void* p) {
    if (AllocationWatch* w = current; w && p) w->held_ -= static_cast<int64_t>(malloc_usable_size(p));
    underFree(p);
  }

  static char* duplicate(const char* s) {
    const size_t size = std::strlen(s) + 1;
    auto* copy = static_cast<char*>(allocate(size));
    if (copy) std::memcpy(copy, s, size);
    return copy;
  }
};

// Keeps the previous functions so each counting function can pass the real work on to them.
void installCountingAllocator() {
  xmlStrdupFunc underStrdup = nullptr;
  xmlMemGet(&underFree, &underMalloc, &underRealloc, &underStrdup);
  xmlMemSetup(CountingAllocator::release, CountingAllocator::allocate, CountingAllocator::reallocate,
              CountingAllocator::duplicate);
}

// Each watch stacks on the thread's current one and restores it when destroyed, so watches must
// end in reverse order of creation.
AllocationWatch::AllocationWatch(int64_t limit) : limit_(limit), outer_(current) { current = this; }
AllocationWatch::~AllocationWatch() { current = outer_; }

}  // namespace xmlimpl
