#pragma once
// What a piece of work costs in memory, as Linux tells it: the heap in use (malloc's own count) and the
// peak resident set, whose high-water mark can be reset so that it measures one piece of work.

#include <cstddef>
#include <filesystem>

namespace bench {

std::size_t heapInUse();          // bytes handed out by malloc and not freed
std::size_t residentBytes();      // VmRSS
std::size_t peakResidentBytes();  // VmHWM since the last resetPeak()
// Gives freed memory back to the system and restarts the high-water mark at the current resident size.
void resetPeak();

// The bytes of a table's family: name.* beside `dbFile`.
std::size_t familyBytes(const std::filesystem::path& dbFile);

} // namespace bench
