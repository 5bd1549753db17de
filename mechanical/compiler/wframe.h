#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <numerion/xo_types.h>

#include "mechanical/blocks/kernelinterface.h"

namespace mech {

class CompoundRuntimeData;
class CompoundStaticData;
class RuntimeData;
class RuntimeDataManipulator;
class RuntimeParameter;
class StaticParameter;

/// A working frame: one coordinate system of a body, or the one of a ground.
/// The run-time program keeps the addresses of its members, so a frame never moves.
class WFrame {
 public:
  /// The frame as its block's dialog gives it. The defaults place it relative to World, in world axes.
  struct Definition {
    std::string name;
    RuntimeData* posData = nullptr;  ///< the origin: 3 values in `posunits`
    RuntimeData* rotData = nullptr;  ///< the axes, in the representation `rotType`
    std::string posunits = "m";
    std::string posref = "World";    ///< the frame from whose origin the position is measured
    std::string poscoord = "World";  ///< the frame in whose axes the position is given
    int rotType = 1;                 ///< Euler X-Y-Z
    std::string rotunits = "deg";
    std::string rotref = "World";  ///< the frame from whose axes the rotation starts
  };

  explicit WFrame(Definition definition, double portHandle = kNoHandle);
  /// The frame of one "WorkingFrame" record.
  WFrame(const CompoundRuntimeData& runtimeRecord, const CompoundStaticData& staticRecord, double portHandle);
  WFrame(const WFrame&) = delete;
  WFrame& operator=(const WFrame&) = delete;

  /// One frame for each record, tied to the port, among `portHandles`, whose tag is the record's name.
  static std::vector<std::unique_ptr<WFrame>> readFromBlock(std::span<const double> portHandles,
                                                            std::span<const CompoundStaticData* const> staticRecords,
                                                            std::span<const CompoundRuntimeData* const> runtimeRecords);
  /// The kind of a dialog parameter that holds a list of "WorkingFrame" records.
  static const StaticParameter& staticParameterKind();
  /// The kind that reads the positions and orientations of the records in the static parameter `dialogIndex`.
  static std::unique_ptr<RuntimeParameter> runtimeParameterKind(int dialogIndex);

  /// An uncompiled frame with the same definition and port.
  std::unique_ptr<WFrame> copyDefinition() const;

  const Definition& definition() const { return fDefinition; }
  const std::string& name() const { return fDefinition.name; }
  /// kNoHandle if no port shows the frame.
  double portHandle() const { return fPortHandle; }
  void setPortHandle(double handle) { fPortHandle = handle; }

  /// Appends the conversion to metres and to a rotation matrix, with its validity tests. Only the first call acts.
  void compile(RuntimeDataManipulator& manipulator);
  /// Appends actOrientation = reference * own rotation. A null reference is World.
  void addOrientationTo(RuntimeDataManipulator& manipulator, RuntimeData* reference);
  /// Appends actPosition = origin + axes * own position. A null term is World's.
  void addPositionTo(RuntimeDataManipulator& manipulator, RuntimeData* origin, RuntimeData* axes);

  /// The origin in World, in metres. Asserts that the coordinate systems have been resolved.
  RuntimeData* actPosition() const;
  /// The rotation matrix from the frame's axes to World's. Asserts likewise.
  RuntimeData* actOrientation() const;

  /// A new "WFrameStaticOutput" object, for the viewer.
  XORef staticOutput() const;
  void print() const;

 private:
  Definition fDefinition;
  double fPortHandle;
  RuntimeData* fOrigPos = nullptr;  ///< relative to the references
  RuntimeData* fOrigRot = nullptr;
  RuntimeData* fPos = nullptr;  ///< in World
  RuntimeData* fRot = nullptr;
  double* fPosValues = nullptr;  ///< the current values of fPos and fRot
  double* fRotValues = nullptr;
  bool fCompiled = false;
};

}  // namespace mech
