// How the time to compile a model, and the time of one step, grow with its size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/simulation/simulation.h"
#include "tests/support/diagram.h"

namespace {

using test::Diagram;
using test::kGround;
using test::kX;
using test::kY;
using test::kZ;
using test::revolute;

constexpr test::Tensor kInertia = test::diagonal(0.01, 0.02, 0.02);

/// Links of 0.1 m in a level row, whose hinges take the given axes in turn.
Diagram chain(int links, const std::vector<test::Vec>& axes) {
  Diagram diagram;
  std::string parent = kGround;
  for (int k = 0; k < links; ++k) {
    const std::string link = "Link" + std::to_string(k);
    diagram.body(link, 1, kInertia, {0.1 * k + 0.05, 0, 0})
        .joint("Hinge" + std::to_string(k), parent, link, {0.1 * k, 0, 0}, {revolute("R1", axes[k % axes.size()])});
    parent = link;
  }
  return diagram;
}

Diagram spatialChain(int links) { return chain(links, {kZ, kY, {0, 0.6, 0.8}}); }

Diagram planarChain(int links) { return chain(links, {kZ}); }

/// A spine, each section of which is tied back to the ground by a leg of two links.
Diagram ladder(int loops) {
  Diagram diagram;
  std::string parent = kGround;
  for (int k = 0; k < loops; ++k) {
    const auto name = [k](const char* part) { return part + std::to_string(k); };
    const double x = k;
    diagram.body(name("Section"), 1, kInertia, {x + 0.5, 0, 0.2})
        .body(name("Thigh"), 1, kInertia, {x + 0.5, -0.7, 0.2})
        .body(name("Shin"), 1, kInertia, {x + 0.5, -0.3, 0.2})
        .joint(name("Spine"), parent, name("Section"), {x, 0, 0}, {revolute("R1", kZ), revolute("R2", kY)})
        .joint(name("Hip"), kGround, name("Thigh"), {x + 0.6, -1, 0}, {revolute("R1", kZ), revolute("R2", kX)})
        .joint(name("Knee"), name("Thigh"), name("Shin"), {x + 0.6, -0.5, 0.4}, {revolute("R1", kX)})
        .joint(name("Foot"), name("Shin"), name("Section"), {x + 0.6, 0, 0}, {test::spherical()},
               R"("CutJoint": true)");
    parent = name("Section");
  }
  return diagram;
}

using Family = Diagram (*)(int size);

/// From the model's text to its first row: reading, compiling, engine set-up and assembly.
void compile(benchmark::State& state, Family family) {
  const std::string text = family(static_cast<int>(state.range())).text();
  for ([[maybe_unused]] auto iteration : state) {
    const auto model = host::Model::fromText(text);
    const host::Simulation run(*model);
  }
}

/// One step of the classical Runge-Kutta method: four evaluations and a projection.
void step(benchmark::State& state, Family family) {
  Diagram diagram = family(static_cast<int>(state.range()));
  const auto model = diagram.load();
  model->setSolver(R"({"method": "rk4", "step": 1e-5, "output_step": 1e-5, "stop": 1e3})");
  host::Simulation run(*model);
  for ([[maybe_unused]] auto iteration : state) run.advance();
}

void chainSizes(benchmark::internal::Benchmark* bench) { bench->RangeMultiplier(10)->Range(10, 1000); }

void ladderSizes(benchmark::internal::Benchmark* bench) { bench->Arg(1)->Arg(3)->Arg(10)->Arg(30); }

BENCHMARK_CAPTURE(compile, spatialChain, spatialChain)->Apply(chainSizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compile, ladder, ladder)->Apply(ladderSizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(step, spatialChain, spatialChain)->Apply(chainSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(step, planarChain, planarChain)->Apply(chainSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(step, ladder, ladder)->Apply(ladderSizes)->Unit(benchmark::kMicrosecond);

}  // namespace
