#pragma once

#include <span>
#include <string>

#include "common/records/binding.h"
#include "mechanical/blocks/mechobj.h"
#include "mechanical/blocks/recordstore.h"

namespace mech {

class CConstraint;
class ExecBranch;

/// Owns a Mechanism, the records that tie the blocks' own records together, and the engine's state inside them.
class MechanismRecord {
 public:
  /// Lays out the branches and constraints. The settings, the counts and the tunable values are the machine's to fill.
  MechanismRecord(const Tree& tree, const ObjectTable& objects, std::span<CConstraint* const> constraints,
                  std::string key);
  MechanismRecord(const MechanismRecord&) = delete;
  MechanismRecord& operator=(const MechanismRecord&) = delete;
  ~MechanismRecord() { destroyEngineState(); }

  Mechanism& mechanism() { return fMechanism; }
  /// Has the engine free what it built for an earlier run.
  void destroyEngineState();

  /// The engine's code may be called only while it reports itself as loaded.
  static void setEngineLoaded(bool loaded);

 private:
  void buildMechanism(const Tree& tree, const ObjectTable& objects);
  Branch* buildBranch(const ExecBranch& branch, const ObjectTable& objects);
  Connect* buildConnect(const ExecBranch& trunk);

  RecordStore fRecords;
  std::string fKey;
  Mechanism fMechanism{};
};

}  // namespace mech
