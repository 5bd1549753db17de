/*
 * Estimates derivatives from pairs of evaluations on both sides of a nominal argument, and
 * searches for a step that suits each entry. Requests queue up first; `differentiate` then starts
 * the search, evaluates, takes differences and goes on until no further step is due, and empties
 * the queue. A retry rewrites only the entries whose status it was made for.
 */
#include "dynacore/dynacore_common/solver/linearization/central_differences.h"

#include <algorithm>
#include <cmath>

#include "dynacore/dynacore_common/numerics/factorizations.h"

namespace dynacore {
namespace {

constexpr double kFirstStep = 1e-5;
constexpr int kMaxRetries = 10;  ///< in each direction, each by a factor of √10
constexpr double kLargestChange = 1e-4;
constexpr double kSmallestChange = 1e-12;

double scaleOf(double nominal) { return std::max(1.0, std::abs(nominal)); }

}  // namespace

CentralDifferences::CentralDifferences(const MachineData& settings, std::size_t results)
    : settings_(settings), plus_(results), minus_(results) {
  entries_.reserve(results);
}

void CentralDifferences::request(int first, int count, double* destination) {
  for (int i = 0; i < count; ++i) entries_.push_back({first + i, destination + i});
}

void CentralDifferences::start(double nominal) {
  search_ = {.nominal = nominal, .smallest = kRoundoff * scaleOf(nominal), .largest = scaleOf(nominal) / kRoundoff};
  search_.first = search_.step = std::max(search_.smallest, std::min(search_.largest, kFirstStep));
}

double CentralDifferences::perturbation() const {
  const double nominal = search_.nominal;
  if (settings_.linFixedPerturbation) return settings_.linPerturbationSize * scaleOf(nominal);

  // Half of a difference that the argument can represent exactly.
  return ((nominal + search_.step * scaleOf(nominal)) - nominal) / 2;
}

void CentralDifferences::takeDifferences(double change) {
  for (Entry& entry : entries_) {
    // The first pass finds every entry Untried and takes them all. Later, the others keep the
    // derivative from their own last step.
    if (entry.status != search_.retried) continue;
    const double plus = plus_[entry.result];
    const double minus = minus_[entry.result];
    *entry.destination = (plus - minus) / (2 * change);
    entry.status = judge(entry.status, plus, minus);
  }
}

CentralDifferences::Status CentralDifferences::judge(Status before, double plus, double minus) {
  // With one side at zero the relative change is 1 whatever the step, and with both it would be
  // 0/0.
  if (plus == 0 || minus == 0) return Status::Accepted;
  const double change = std::abs(plus - minus) / std::max(std::abs(plus), std::abs(minus));
  if (before == Status::TooLarge) return change < kLargestChange ? Status::Accepted : before;
  // No change at all, even after a larger step, is accepted as a zero derivative, so it does not
  // use up the retries.
  if (before == Status::TooSmall) return change > kSmallestChange || change == 0 ? Status::Accepted : before;
  if (change > kLargestChange) return Status::TooLarge;
  return change < kSmallestChange ? Status::TooSmall : Status::Accepted;
}

bool CentralDifferences::chooseNextStep() {
  if (settings_.linFixedPerturbation) return false;
  const auto any = [&](Status status) { return std::ranges::count(entries_, status, &Entry::status) > 0; };
  Search& search = search_;

  if (any(Status::TooLarge) && search.largerSteps == 0 && search.step != search.smallest &&
      search.smallerSteps < kMaxRetries) {
    search.step = std::max(search.step / std::sqrt(10.0), search.smallest);
    ++search.smallerSteps;
    search.retried = Status::TooLarge;
    return true;
  }

  // The upward search starts from the first step again, not from where the downward one ended:
  // within the limits, ten factors of √10 take 1e-5 to 1. Once `largerSteps` has left zero,
  // neither this reset nor the downward branch runs again.
  if (search.largerSteps == 0) search.step = search.first;
  if (any(Status::TooSmall) && search.step != search.largest && search.largerSteps < kMaxRetries) {
    search.step = std::min(search.step * std::sqrt(10.0), search.largest);
    ++search.largerSteps;
    search.retried = Status::TooSmall;
    return true;
  }
  return false;
}

}  // namespace dynacore
