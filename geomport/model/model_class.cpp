/*
 * Builds each class's full property list from its superclass's, finds classes by name, and creates
 * objects whose children are filled in through that list.
 */
#include "geomport/model/model_class.h"

#include <algorithm>

namespace geomport {

model_class::model_class(std::string_view name, const model_class* superclass, factory make,
                         std::span<const property> own)
    : name_(name), superclass_(superclass), make_(make) {
  if (superclass) properties_ = superclass->properties_;
  properties_.insert(properties_.end(), own.begin(), own.end());
}

const model_class* model_class::find(std::string_view name) {
  const auto classes = all();
  const auto found = std::ranges::find(classes, name, &model_class::name);
  return found == classes.end() ? nullptr : *found;
}

std::span<const property> model_class::own_properties() const {
  // Inherited entries come first, so skipping their count leaves the rest: for Connectable, 3 less
  // 2 leaves port.
  return properties().subspan(superclass_ ? superclass_->properties_.size() : 0);
}

object_ptr model_class::create() const {
  object_ptr object = make_();
  object->class_ = this;
  for (const property& entry : properties_) {
    const member_ref member = entry.member_of(*object);
    // Only single children are made, recursively; lists stay empty and references stay without a
    // target.
    if (auto* const* child = std::get_if<object_ptr*>(&member))
      object->set_child(**child, find(entry.held_class)->create());
  }
  return object;
}

}  // namespace geomport
