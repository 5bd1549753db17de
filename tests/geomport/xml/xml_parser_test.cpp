// Reading a document when memory runs short.

#include <cstdlib>
#include <new>

#include "tests/geomport/documents.h"

namespace {

/// While it is not zero, every allocation of more bytes than this fails, in the plug-in too.
std::size_t gLargestAllocation = 0;

}  // namespace

// The replacements take their memory from malloc, so handing it back to free is no mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (gLargestAllocation != 0 && size > gLargestAllocation) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

#pragma GCC diagnostic pop

namespace test {
namespace {

class ScarceMemory : public Documents {
 protected:
  /// What parsing the file gives, and what it printed on standard error, with no allocation above `largest` bytes.
  static std::pair<XORef, std::string> parseWithin(const std::string& path, std::size_t largest) {
    const XORef xml = create("xml");
    testing::internal::CaptureStderr();
    gLargestAllocation = largest;
    XORef object;
    try {
      object = objectIn(callMethod(xml, "parse", path));
    } catch (...) {
      gLargestAllocation = 0;
      testing::internal::GetCapturedStderr();
      throw;
    }
    gLargestAllocation = 0;
    return {object, testing::internal::GetCapturedStderr()};
  }
};

TEST_F(ScarceMemory, ADocumentTooLargeToHoldGivesEmptyAndOneLine) {
  constexpr std::size_t kLargest = 1 << 18;
  // The document itself, and the name in it, are larger than any allocation may be.
  const std::string path =
      folder_.write("in.xml", "<Body><name>\"" + std::string(4 * kLargest, 'x') + "\"</name></Body>\n");
  const auto [object, errors] = parseWithin(path, kLargest);
  EXPECT_FALSE(object);
  EXPECT_THAT(errors, testing::MatchesRegex("[^\n]*memory[^\n]*\n"));

  const auto [whole, none] = parseWithin(path, 0);
  EXPECT_EQ(getText(whole, "name").size(), 4 * kLargest);
  EXPECT_EQ(none, "");
}

}  // namespace
}  // namespace test
