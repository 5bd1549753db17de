#include <wirebench/domain.h>

#include <algorithm>

PortType& PhysicalDomain::addPortType(std::string typeName) {
  return portTypes.emplace_back(PortType{.name = std::move(typeName)});
}

bool PhysicalDomain::allowsJoin(std::string_view from, std::string_view to) const {
  const auto type = std::ranges::find(portTypes, from, &PortType::name);
  return type != portTypes.end() && std::ranges::find(type->joinable, to, &PortType::name) != type->joinable.end();
}
