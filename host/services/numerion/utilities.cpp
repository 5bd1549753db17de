#include <numerion/hq.h>

#include <algorithm>
#include <cstdlib>

namespace {

/// Negative when no failure is due.
int allocationsBeforeFailure = -1;

int foldCase(char character) {
  const int code = static_cast<unsigned char>(character);
  return code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code;
}

}  // namespace

void* hqCalloc(size_t count, size_t size) {
  const bool fails = allocationsBeforeFailure == 0;
  if (allocationsBeforeFailure >= 0) --allocationsBeforeFailure;
  if (fails) return nullptr;
  return count == 0 || size == 0 ? std::calloc(1, 1) : std::calloc(count, size);
}

void hqFree(void* memory) { std::free(memory); }

void hqFailAllocationAfter(int successes) { allocationsBeforeFailure = successes; }

int hqStrcmpi(std::string_view a, std::string_view b) {
  const auto [restOfA, restOfB] = std::ranges::mismatch(a, b, {}, foldCase, foldCase);
  const int nextOfA = restOfA == a.end() ? -1 : foldCase(*restOfA);
  const int nextOfB = restOfB == b.end() ? -1 : foldCase(*restOfB);
  return nextOfA - nextOfB;
}

uint32_t hq_hash_byte(uint32_t hash, unsigned char byte) {
  // FNV-1a, with its offset folded out of the running value so that a hash starts at 0.
  constexpr uint32_t kOffset = 2166136261U;
  constexpr uint32_t kPrime = 16777619U;
  return ((hash ^ kOffset ^ byte) * kPrime) ^ kOffset;
}

uint32_t hq_hash_string(uint32_t hash, std::string_view text) {
  for (const char character : text) hash = hq_hash_byte(hash, character);
  return hash;
}
