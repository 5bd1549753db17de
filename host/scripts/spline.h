#pragma once

#include <array>
#include <vector>

namespace host {

using Point = std::array<double, 3>;

/// A curve of cubic pieces with a continuous second derivative. Its parameter is the chord length, scaled to [0, 1].
struct Spline {
  /// p(s) = ((a h + b) h + c) h + d, with h measured from the piece's first break.
  struct Piece {
    Point a, b, c, d;
  };

  std::vector<double> breaks;  ///< one more than there are pieces, from exactly 0 to exactly 1
  std::vector<Piece> pieces;
};

enum class SplineEnds {
  kNatural,  ///< no curvature at either end
  kPeriodic  ///< closed, by a further piece unless the last point is the first
};

/// The spline that has a break at every point. Throws an Error, whose text is a sentence, if there is none.
Spline interpolate(std::vector<Point> points, SplineEnds ends);

}  // namespace host
