/*
 * Keeps a directory of the living objects by handle and by full name, which the constructor,
 * `setFullName` and the destructor maintain and the lookups search. The name keys borrow each
 * object's own string, so a name must be withdrawn before that string changes or dies.
 */
#include <wirebench/object.h>

#include <unordered_map>

#include <numerion/ny.h>

namespace {

struct Directory {
  double lastHandle = 0;
  std::unordered_map<double, WBObject*> byHandle;
  std::unordered_map<std::string_view, WBObject*> byName;  ///< the keys point into the objects
};

Directory& directory() {
  static Directory instance;
  return instance;
}

template <class Key>
WBObject* lookUp(const std::unordered_map<Key, WBObject*>& objects, Key key) {
  const auto found = objects.find(key);
  return found == objects.end() ? nullptr : found->second;
}

}  // namespace

// Counting up first makes the first handle 1, so 0 finds no object.
WBObject::WBObject(std::string fullName) : handle_(++directory().lastHandle) {
  directory().byHandle.emplace(handle_, this);
  setFullName(std::move(fullName));
}

WBObject::~WBObject() {
  withdrawName();
  directory().byHandle.erase(handle_);
}

void WBObject::setFullName(std::string fullName) {
  withdrawName();
  fullName_ = std::move(fullName);
  if (!fullName_.empty()) {
    // `emplace` leaves an existing entry alone: of two objects with one name, the first stays the
    // one found.
    directory().byName.emplace(fullName_, this);
  }
}

void WBObject::withdrawName() {
  // The entry may belong to another object of the same name, and must then stay.
  if (wbFindObject(fullName_) == this) {
    directory().byName.erase(fullName_);
  }
}

WBObject* wbFindObject(double handle) { return lookUp(directory().byHandle, handle); }

WBObject* wbFindObject(std::string_view fullName) { return lookUp(directory().byName, fullName); }

WBObject* ArrayToWBObject(const nyArray* pathOrHandle) {
  if (nyIsChar(pathOrHandle)) {
    return wbFindObject(nyArrayToString(pathOrHandle));
  }
  const auto handles = nyGetDoubles(pathOrHandle);
  return handles.size() == 1 ? wbFindObject(handles.front()) : nullptr;
}
