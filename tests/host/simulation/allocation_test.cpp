#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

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
  // The models' own error-controlled method, and the fixed-step one, each in an open chain and in a loop.
  const std::string rk4 = R"({"method": "rk4", "step": 1e-3, "stop": 0.5, "output_step": 1e-3})";
  const struct {
    const char* name;
    std::string solver;
  } cases[] = {{"tree_spherical", ""},      {"spring_damper", ""},   {"four_bar", ""}, {"stick_slip", ""},
               {"four_bar_kinematics", ""}, {"tree_spherical", rk4}, {"four_bar", rk4}};
  for (const auto& [name, solver] : cases) {
    const test::Console warnings;
    const auto model = host::Model::load(TORVANE_SOURCE_DIR "/tests/acceptance/models/" + std::string(name) + ".json");
    if (!solver.empty()) model->setSolver(solver);
    host::Simulation run(*model);
    run.advance();  // the method sizes its stages in its first step

    const std::size_t before = allocationCount;
    hqFailAllocationAfter(0);
    EXPECT_NO_THROW(while (run.advance()){}) << name << solver;
    hqFailAllocationAfter(-1);
    EXPECT_EQ(allocationCount, before) << name << solver;
  }
}

}  // namespace
