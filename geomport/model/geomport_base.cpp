/*
 * Keeps each child's parent link in step with the member that holds it; the owner must already be
 * held by a shared_ptr.
 */
#include "geomport/model/geomport_base.h"

#include <utility>

namespace geomport {

void geomport_base::set_child(object_ptr& member, object_ptr child) {
  // Clearing comes first, so setting the same child again still leaves it with this parent.
  if (member) member->parent_.reset();
  child->parent_ = weak_from_this();
  member = std::move(child);
}

void geomport_base::set_children(object_list& member, object_list children) {
  for (const object_ptr& old : std::exchange(member, {})) old->parent_.reset();
  for (object_ptr& child : children) append_child(member, std::move(child));
}

void geomport_base::append_child(object_list& member, object_ptr child) {
  child->parent_ = weak_from_this();
  member.push_back(std::move(child));
}

}  // namespace geomport
