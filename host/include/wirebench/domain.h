// What a physical-domain plug-in declares about itself. It exports one function,
//   extern "C" WBError* registerDomain(PhysicalDomain* domain);
// which fills the record in and returns null, or an error.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <wirebench/errors.h>
#include <wirebench/network.h>

/// A picture for an editor to draw.
struct DomainImage {
  std::string fileName;
};

struct PortType {
  std::string name;
  DomainImage image;
  std::array<int16_t, 2> imageAnchor{};  ///< where a connection line meets the image
  std::vector<const PortType*> joinable;

  /// Holds in this direction only.
  void allowJoin(const PortType& other) { joinable.push_back(&other); }
};

/// The steps of a model's compile, in the order of their calls. Each returns null or an error from wbObjectError.
struct DomainCallbacks {
  WBError* (*beginCompile)(const char* modelName) = nullptr;
  WBError* (*compileMachine)(const QVMachineData* machine) = nullptr;  ///< once for each network
  WBError* (*finishCompile)(const char* modelName) = nullptr;
  WBError* (*endCompile)(const char* modelName) = nullptr;  ///< after the run, if there is one
};

struct PhysicalDomain {
  std::string name;
  std::string version;
  int options = 0;
  std::string iconLoader;  ///< the name of a host function
  DomainCallbacks callbacks;
  std::deque<PortType> portTypes;

  DomainImage loadImage(std::string fileName) const { return {std::move(fileName)}; }
  /// The reference stays valid as further types are added.
  PortType& addPortType(std::string typeName);
  /// Whether a port of the type `from` may be joined to one of the type `to`.
  bool allowsJoin(std::string_view from, std::string_view to) const;
};

using RegisterDomainFunction = WBError* (*)(PhysicalDomain* domain);
inline constexpr char kRegisterDomainSymbol[] = "registerDomain";
