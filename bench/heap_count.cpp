/*
 * Counts the heap by wrapping malloc, free, realloc and strdup: the replaced global operator new
 * and delete, and libxml2 once install() hands it these wrappers, go through them, each adding or
 * taking away a block's usable size. Three shared counters hold the bytes now, the peak and the
 * allocations made.
 */
#include "bench/heap_count.h"

#include <libxml/xmlmemory.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<size_t> heapNow{0};
std::atomic<size_t> heapPeak{0};
std::atomic<size_t> heapAllocations{0};

void counted(void* p) {
  if (!p) return;
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  size_t now = heapNow.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  size_t peak = heapPeak.load(std::memory_order_relaxed);
  // Raises the peak by compare-exchange; a failure reloads peak, and the loop ends once the stored
  // peak is at least now.
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
void uncounted(void* p) {
  if (p) heapNow.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
}

// Not inlined: the replaced operator new and delete reach malloc and free
// through them, which GCC would otherwise take for a mismatched pair.
[[gnu::noinline]] void* countingMalloc(size_t size) {
  void* p = std::malloc(size);
  counted(p);
  return p;
}
[[gnu::noinline]] void countingFree(void* p) {
  uncounted(p);
  std::free(p);
}
void* countingRealloc(void* p, size_t size) {
  size_t before = p ? malloc_usable_size(p) : 0;
  void* q = std::realloc(p, size);
  // A null result for a non-zero size leaves p allocated, so its size stays counted; otherwise the
  // old block is gone.
  if (q || size == 0) heapNow.fetch_sub(before, std::memory_order_relaxed);
  counted(q);
  return q;
}
char* countingStrdup(const char* s) {
  size_t n = std::strlen(s) + 1;
  auto* d = static_cast<char*>(countingMalloc(n));
  if (d) std::memcpy(d, s, n);
  return d;
}

}  // namespace

namespace heapcount {

bool install() { return xmlMemSetup(countingFree, countingMalloc, countingRealloc, countingStrdup) == 0; }
size_t bytesNow() { return heapNow.load(); }
size_t allocations() { return heapAllocations.load(); }

// Resets the peak to the current level; e.g. base 10 MiB, a climb to 14 MiB and a fall back gives
// rise() 4 MiB.
PeakScope::PeakScope() : base_(heapNow.load()) { heapPeak.store(base_); }
size_t PeakScope::rise() const { return heapPeak.load() - base_; }

}  // namespace heapcount

void* operator new(size_t size) {
  // Size 0 asks for one byte, so a successful new never returns null.
  if (void* p = countingMalloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { countingFree(p); }
void operator delete[](void* p) noexcept { countingFree(p); }
void operator delete(void* p, size_t) noexcept { countingFree(p); }
void operator delete[](void* p, size_t) noexcept { countingFree(p); }
