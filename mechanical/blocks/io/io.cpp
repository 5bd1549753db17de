#include "mechanical/blocks/io/io.h"

#include <numerion/hq.h>
#include <numerion/switches.h>

#include <array>
#include <charconv>
#include <numeric>

#include "mechanical/core/entrypoint.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/parameters/staticdata.h"

namespace mech {
namespace {

template <class Iterator>
std::string hexadecimalHash(const Iterator& first, const Iterator& last) {
  std::array<char, 2 * sizeof(uint32_t)> digits{};
  const uint32_t hash = std::accumulate(first, last, uint32_t{0}, hq_hash_byte);
  return {digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), hash, 16).ptr};
}

/// Answers a block, given by path or handle, with its tag.
void tagManagerFeature(const InCall& call) {
  guardInterpreterCall([&call] {
    if (call.inputs.size() == 1) {
      const NyPtr path = evalHostFunction("blockpath", {call.inputs.front()});
      call.setResult(nyCreateString(makeIOTag(nyArrayToString(path.get()))));
    }
  });
}

const bool kRegistered = svRegisterFeature("TorvaneTagManager", 0, tagManagerFeature);

}  // namespace

std::string makeIOTag(std::string_view blockPath) {
  return "torvane_tag" + hexadecimalHash(blockPath.begin(), blockPath.end()) +
         hexadecimalHash(blockPath.rbegin(), blockPath.rend());
}

CIO::CIO(const MechObjKernelInterface& kernel, int index) : MechObj(kernel, index), fTag(makeIOTag(getName())) {}

void CIO::postCompile(RuntimeDataManipulator& /*manipulator*/, const Tree& /*tree*/, const ObjectTable& /*objects*/) {
  failAssertion({}, "Should not be post compiling io blcoks");
}

double CIO::factorOf(const UnitsSetting& units) const {
  return UnitTable::getFactor(units.quantity, getStaticData().getString(units.dialogIndex));
}

bool CIO::readsAbsolute(int referenceFrameIndex) const {
  return getStaticData().getString(referenceFrameIndex).starts_with("Absolute");
}

}  // namespace mech
