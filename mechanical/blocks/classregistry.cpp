/*
 * Stores one factory per class name and looks it up by that name.
 */
#include "mechanical/blocks/classregistry.h"

#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/core/error.h"

namespace mech {

ClassRegistry::ClassRegistry() = default;
ClassRegistry::~ClassRegistry() = default;

// Created on first use, so static initialisers in other source files can register whatever order
// they run in.
ClassRegistry& ClassRegistry::instance() {
  static ClassRegistry registry;
  return registry;
}

bool ClassRegistry::registerFactory(const std::string& className, std::unique_ptr<MechObjFactory> factory) {
  // try_emplace keeps an existing entry, so a duplicate name never replaces the first factory.
  const bool isNew = fFactories.try_emplace(className, std::move(factory)).second;
  qvAssert(isNew, "res.second", "duplicate classname");
  fClassNames.push_back(className);
  return true;
}

const MechObjFactory* ClassRegistry::findFactory(std::string_view className) const {
  const auto found = fFactories.find(className);
  return found == fFactories.end() ? nullptr : found->second.get();
}

}  // namespace mech
