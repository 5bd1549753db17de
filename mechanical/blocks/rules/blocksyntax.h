#pragma once

#include <array>
#include <memory>
#include <vector>

#include "mechanical/blocks/rules/blockfilter.h"

namespace mech {

/// A connection rule: it says what a link from a block `a` to a block `b` means, for the classes that its filters pass.
class BlockSyntax {
 public:
  enum FilterIndex { FIRST_FILTER, SECOND_FILTER, NUM_FILTERS };

  /// What the machine does with the link. A rule only points `a` at `b`: ownership passes once the fold has succeeded.
  enum class Verdict {
    kKeep = 0,
    kFold = 1,           ///< fold b into a, then let a adopt it
    kFoldAndDestroy = 2  ///< fold b into a, destroy it, and run the rule's pass again
  };

  BlockSyntax(BlockFilter first, BlockFilter second) : fFilter{first, second} {}
  virtual ~BlockSyntax() = default;

  const BlockFilter& getFilter(FilterIndex filter) const { return fFilter.at(filter); }

  /// Throws the user's error for a link that is not allowed.
  virtual Verdict check(MechObj& a, double portOfA, MechObj& b, double portOfB) const = 0;

 private:
  std::array<BlockFilter, NUM_FILTERS> fFilter;
};

/// The rules in the order of application. Each runs over the whole machine before the next one starts.
struct SyntaxRules {
  std::vector<std::unique_ptr<BlockSyntax>> firstPass;   ///< before the root ground and the world are settled
  std::vector<std::unique_ptr<BlockSyntax>> secondPass;  ///< after that, before the tree is grown
};

const SyntaxRules& syntaxRules();

}  // namespace mech
