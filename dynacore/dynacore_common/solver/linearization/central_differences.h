// One column of a Jacobian by central differences. Unless the step is fixed, each entry gets one at which its relative
// change is neither so large that curvature shows nor so small that rounding does.
#pragma once

#include <cstddef>

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

class CentralDifferences {
 public:
  /// For a function with this many results.
  CentralDifferences(const MachineData& settings, std::size_t results);

  /// Asks, for the next column, that the derivatives of `count` results from `first` on go to `destination`.
  void request(int first, int count, double* destination);

  /// Computes the requested entries. evaluate(change, results) runs the function with its argument moved from
  /// `nominal`.
  template <class Evaluate>
  void differentiate(double nominal, Evaluate evaluate) {
    start(nominal);
    do {
      const double change = perturbation();
      evaluate(change, plus_.data());
      evaluate(-change, minus_.data());
      takeDifferences(change);
    } while (chooseNextStep());
    entries_.clear();
  }

 private:
  enum class Status { Untried, TooLarge, TooSmall, Accepted };

  struct Entry {
    int result;
    double* destination;
    Status status = Status::Untried;
  };

  /// The search of one column, relative to its argument's scale: first down from the first step, then up from it.
  struct Search {
    double nominal = 0;
    double smallest = 0;
    double largest = 0;
    double first = 0;
    double step = 0;
    int smallerSteps = 0;
    int largerSteps = 0;
    Status retried = Status::Untried;  ///< the entries that the current step is for
  };

  void start(double nominal);
  double perturbation() const;
  void takeDifferences(double change);
  static Status judge(Status before, double plus, double minus);
  bool chooseNextStep();

  const MachineData& settings_;
  Buffer<double> plus_;
  Buffer<double> minus_;
  Buffer<Entry> entries_;
  Search search_;
};

}  // namespace dynacore
