#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mech {

class MechObjFactory;

/// The block classes by their "ClassName". Each block's source file registers its own while the plug-in loads.
class ClassRegistry {
 public:
  static ClassRegistry& instance();
  ~ClassRegistry();

  /// Returns true, for a static initialiser to keep.
  bool registerFactory(const std::string& className, std::unique_ptr<MechObjFactory> factory);
  /// Null for a name that is not registered.
  const MechObjFactory* findFactory(std::string_view className) const;
  /// In the order of registration.
  const std::vector<std::string>& getClassNames() const { return fClassNames; }

 private:
  ClassRegistry();

  std::map<std::string, std::unique_ptr<MechObjFactory>, std::less<>> fFactories;
  std::vector<std::string> fClassNames;
};

template <class Factory, class... Arguments>
bool registerBlockClass(const std::string& className, Arguments... arguments) {
  return ClassRegistry::instance().registerFactory(className, std::make_unique<Factory>(arguments...));
}

}  // namespace mech
