#include "fuzz/brief_run.h"

#include <numerion/hq.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/diagram/error.h"
#include "host/simulation/simulation.h"

namespace fuzz {
namespace {

/// Steps enough to pass a few mode changes and output times, and few enough that a run never looks like a hang.
constexpr int kMostSteps = 200;
constexpr int kMostOutputs = 20;

/// What the host and the plug-ins printed for the input under way, shown with a finding.
std::string printed;

/// Thrown from a run's step callback to end it early. Not an error.
struct Enough {};

/// Runs `work` and gives whether it succeeded. A host::Error is a refusal; it must say something.
template <class Work>
bool succeeds(Work work) {
  try {
    work();
    return true;
  } catch (const Enough&) {
    return true;
  } catch (const host::Error& error) {
    if (error.entries().empty() || std::string(error.what()).empty()) {
      fail("an error without a message");
    }
    return false;
  } catch (const std::exception& error) {
    fail(std::string("an exception that is not a refusal: ") + error.what());
  }
}

void requireFinite(std::span<const double> row) {
  for (const double value : row) {
    if (!std::isfinite(value)) {
      fail("a row that is not finite, reported as success");
    }
  }
}

}  // namespace

void fail(std::string_view what) {
  std::fprintf(stderr, "%s\nfinding: %.*s\n", printed.c_str(), static_cast<int>(what.size()), what.data());
  std::abort();
}

void silenceConsole() {
  hqSetConsole([](std::string_view text) { printed += text; });
}

void runBriefly(host::Model& model) {
  printed.clear();
  const std::size_t assertions = hqAssertionCount();
  const bool succeeded = succeeds([&] {
    host::Simulation run(model);
    int steps = 0;
    run.onStep = [&](double) {
      if (++steps == kMostSteps) {
        throw Enough{};
      }
    };
    requireFinite(run.row());
    for (int output = 0; output < kMostOutputs && run.advance(); ++output) {
      requireFinite(run.row());
    }
    run.finish();
  });
  // A plug-in's internal error fails the run, with its report: a dialog that no library block offers may end so.
  if (succeeded && hqAssertionCount() != assertions) {
    fail("an assertion report in a run that succeeded");
  }
}

void loadAndRunBriefly(std::string_view text) {
  std::unique_ptr<host::Model> model;
  if (succeeds([&] { model = host::Model::fromText(text, "fuzz.json"); })) {
    runBriefly(*model);
  }
}

}  // namespace fuzz
