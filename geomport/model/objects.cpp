#include "geomport/model/objects.h"

#include <utility>

namespace geomport {
namespace {

JointSide* as_side(const object_ptr& object) { return dynamic_cast<JointSide*>(object.get()); }

}  // namespace

JointSide::~JointSide() {
  // Unhook the sides that die with this one in a loop: a chain of them may be longer than the stack is deep.
  object_ptr next = std::move(connection.target);
  while (next.use_count() == 1 && as_side(next)) next = std::exchange(as_side(next)->connection.target, nullptr);
}

bool JointSide::set_connection(object_ptr target) {
  if (!dynamic_cast<Connectable*>(target.get())) return false;
  for (const JointSide* side = as_side(target); side; side = as_side(side->connection.target)) {
    if (side == this) return false;
  }
  connection.target = std::move(target);
  return true;
}

}  // namespace geomport
