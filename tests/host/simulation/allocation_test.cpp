#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "host/simulation/simulation.h"
#include "tests/support/run.h"

namespace {

std::size_t allocationCount = 0;

}  // namespace

// These stand in for the library's own in the whole test program, the plug-ins included.
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  ++allocationCount;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size) {
  if (void* memory = operator new(size, std::nothrow)) {
    return memory;
  }
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }

namespace {

TEST(Stepping, AllocatesNothing) {
  for (const char* name : {"tree_spherical", "spring_damper", "four_bar", "stick_slip", "four_bar_kinematics"}) {
    const test::Console warnings;
    const auto model = host::Model::load(TORVANE_SOURCE_DIR "/tests/acceptance/models/" + std::string(name) + ".json");
    host::Simulation run(*model);
    run.advance();  // the method sizes its stages in its first step

    const std::size_t before = allocationCount;
    hqFailAllocationAfter(0);
    EXPECT_NO_THROW(while (run.advance()){}) << name;
    hqFailAllocationAfter(-1);
    EXPECT_EQ(allocationCount, before) << name;
  }
}

}  // namespace
