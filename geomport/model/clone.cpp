/*
 * Copies object trees by walking the property table of each source object and dispatching on the
 * form of the member. Children are copied recursively, while references are first taken over as
 * they are and noted. Once the copies exist, the noted references are turned to the copies of
 * their targets, where there are any.
 */
#include "geomport/model/clone.h"

#include <algorithm>
#include <unordered_map>

#include "geomport/model/model_class.h"

namespace geomport {
namespace {

class cloner {
 public:
  object_list copy_all(const object_list& objects) {
    object_list copies;
    for (const object_ptr& object : objects) {
      // An object may be listed twice, and each of its copies is then connected within itself.
      const size_t first_reference = references_.size();
      copies.push_back(copy_object(*object));
      reconnect(first_reference);
    }
    // A side listed before its target finds the copy only now. Links turned earlier stay, since
    // they point to copies and copies_ is keyed by sources.
    reconnect(0);
    return copies;
  }

 private:
  object_ptr copy_object(geomport_base& source) {
    object_ptr copy = source.get_class().create();
    // A second copy of the same source replaces the first here, which makes it the latest.
    copies_[&source] = copy;
    for (const property& entry : source.get_class().properties()) {
      const member_ref to = entry.member_of(*copy);
      // Both members come from the same property of the same class, so their forms agree and
      // std::get finds its alternative.
      std::visit([&](auto from) { copy_member(from, std::get<decltype(from)>(to), *copy); }, entry.member_of(source));
    }
    return copy;
  }

  static void copy_member(const std::string* from, std::string* to, geomport_base& /*holder*/) { *to = *from; }

  static void copy_member(std::span<double> from, std::span<double> to, geomport_base& /*holder*/) {
    std::ranges::copy(from, to.begin());
  }

  void copy_member(const object_ptr* from, object_ptr* to, geomport_base& holder) {
    holder.set_child(*to, copy_object(**from));
  }

  void copy_member(const object_list* from, object_list* to, geomport_base& holder) {
    for (const object_ptr& child : *from) holder.append_child(*to, copy_object(*child));
  }

  void copy_member(const reference* from, reference* to, geomport_base& /*holder*/) {
    *to = *from;
    references_.push_back(to);
  }

  /// Turns the references from `first` on to the latest copies of their targets.
  void reconnect(size_t first) {
    for (reference* link : std::span(references_).subspan(first)) {
      if (const auto copy = copies_.find(link->target.get()); copy != copies_.end()) link->target = copy->second;
    }
  }

  std::unordered_map<const geomport_base*, object_ptr> copies_;
  std::vector<reference*> references_;
};

}  // namespace

object_list clone(const object_list& objects) { return cloner().copy_all(objects); }

}  // namespace geomport
