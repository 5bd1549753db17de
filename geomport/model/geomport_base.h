#pragma once

#include <memory>
#include <vector>

class XOInterface;

namespace geomport {

class geomport_base;
class model_class;

/// One count on an object. Its owner holds one, and so do its registry interface and each side connected to it.
using object_ptr = std::shared_ptr<geomport_base>;
using object_list = std::vector<object_ptr>;

/// The root of the document model. Objects are made by their model_class, whose table of properties drives copying,
/// reading, writing and the registry.
class geomport_base : public std::enable_shared_from_this<geomport_base> {
 public:
  geomport_base() = default;
  geomport_base(const geomport_base&) = delete;
  geomport_base& operator=(const geomport_base&) = delete;
  virtual ~geomport_base() = default;

  const model_class& get_class() const { return *class_; }

  /// The owner. Null for a root, and for an object that has outlived its place in the owner.
  object_ptr parent() const { return parent_.lock(); }

  // Each takes one of this object's own members, and keeps the children's parents right.
  void set_child(object_ptr& member, object_ptr child);
  void set_children(object_list& member, object_list children);
  void append_child(object_list& member, object_ptr child);

  /// The interface through which scripts reach the object, while they hold it.
  std::weak_ptr<XOInterface> registry_interface;

 private:
  friend class model_class;

  const model_class* class_ = nullptr;
  std::weak_ptr<geomport_base> parent_;
};

}  // namespace geomport
