#pragma once

#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

#include "mechanical/blocks/classregistry.h"
#include "mechanical/blocks/mechobj.h"
#include "mechanical/parameters/runtimeparameter.h"
#include "mechanical/parameters/staticparameter.h"

namespace mech {

/// The dialog index of "ClassName", which every block has.
inline constexpr int kClassNameIndex = 0;

/// Declares the dialog of one block class, and creates its objects.
class MechObjFactory {
 public:
  MechObjFactory();
  virtual ~MechObjFactory() = default;

  virtual std::unique_ptr<MechObj> create(const MechObjKernelInterface& kernel, int index, PortHandles ports) const = 0;

  const StaticParameterTable& getStaticTable() const { return fStaticTable; }
  const RuntimeParameterTable& getRuntimeTable() const { return fRuntimeTable; }

 protected:
  void addStaticParameter(std::string name, int dialogIndex, const StaticParameter* kind);
  /// A tunable array. A value of another shape raises `message`.
  void addRuntimeParameter(std::string name, int index, RuntimeData::Type shape, Message message);
  /// The tunable fields of a list of records, which raise messages of their own.
  void addRuntimeParameter(std::string name, int index, std::unique_ptr<RuntimeParameter> kind);

 private:
  std::vector<std::unique_ptr<RuntimeParameter>> fOwnedKinds;
  StaticParameterTable fStaticTable;
  RuntimeParameterTable fRuntimeTable;
};

/// The factory of `Block`, with the parameters that `Base` declares. A block that takes its ports is given them.
template <class Block, class Base = MechObjFactory>
class FactoryOf : public Base {
 public:
  std::unique_ptr<MechObj> create(const MechObjKernelInterface& kernel, int index, PortHandles ports) const override {
    if constexpr (std::is_constructible_v<Block, const MechObjKernelInterface&, int, PortHandles>) {
      return std::make_unique<Block>(kernel, index, ports);
    } else {
      return std::make_unique<Block>(kernel, index);
    }
  }
};

}  // namespace mech
