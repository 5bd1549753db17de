// The classes of a CAD-assembly document. Members are named like their properties and elements, and nothing here gives
// their values a meaning or checks them.
//
// A child read from a document is of the class that its tag names, whichever class its property declares. That is why
// children are held as geomport_base.
#pragma once

#include <array>
#include <string>

#include "geomport/model/geomport_base.h"

namespace geomport {

using three_vector = std::array<double, 3>;
/// Column by column.
using three_by_three = std::array<double, 9>;

struct QVObject : geomport_base {
  std::string name;
  double tag = 0;
};

struct Handle : QVObject {
  double h = 0;
};

struct PortHandle : Handle {};

/// What a side of a joint can be connected to.
struct Connectable : QVObject {
  object_ptr port;
};

struct Frame : Connectable {
  three_vector position{};
  std::string positionOrigin;
  std::string positionReferenceFrame;
  std::string positionUnits;
  three_by_three orientation{};
  std::string orientationType;
  std::string orientationUnits;
  std::string orientationReferenceFrame;
  std::string show;
};

/// A counted link to a Connectable that is owned elsewhere. A chain of links never leads back to its start, so the
/// counts alone free a document.
struct reference {
  object_ptr target;
};

struct JointSide : Connectable {
  ~JointSide() override;

  /// Connects the side to `target` itself. Refuses, by returning false, a target that is no Connectable or whose own
  /// connections lead back here.
  bool set_connection(object_ptr target);

  reference connection;
};

struct Primitive : QVObject {
  std::string referenceFrame;
  three_vector axis{};
};

struct Block : QVObject {
  object_ptr handle;
  std::string status;
};

struct Body : Block {
  double mass = 0;
  std::string massUnits;
  three_by_three inertia{};
  std::string inertiaUnits;
  double volume = 0;
  std::string volumeUnits;
  double surfaceArea = 0;
  std::string surfaceAreaUnits;
  object_list frames;
  std::string geometryFileName;
};

struct Joint : Block {
  object_ptr base;
  object_ptr follower;
  object_list primitives;
};

struct SimpleJoint : Joint {};

struct MasslessConnector : Joint {};

struct Ground : Block {
  object_ptr frame;
};

struct Subsystem : Block {
  object_list bodies;
  object_list joints;
  object_list grounds;
  object_list subsystems;
  object_list connectionPorts;
  double id = 0;
};

/// Where a subsystem connects to its surroundings.
struct Port : Block {
  object_ptr outside;
  object_ptr inside;
};

/// The root of a document.
struct DaxelXMLFile : geomport_base {
  std::string formatVersion;
  std::string createdUsing;
  std::string createdFrom;
  std::string createdOn;
  std::string createdBy;
  std::string modelName;
  object_ptr subsystem;
};

}  // namespace geomport
