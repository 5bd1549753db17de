#pragma once

#include <map>

#include "mechanical/viewer/mechvismessage.h"
#include "mechanical/viewer/mechvisrec.h"

namespace mech {

/// Owns the viewer record of each model, and delivers the messages to them.
class MechVisManager {
 public:
  static MechVisManager& instance();

  /// Delivers a message to the record of the model that holds `handle`. It is dropped, not queued, if there is no such
  /// model or if its record is busy.
  void send(double handle, MechVisMessage& message);
  /// The window of the model that holds `handle`; null without one.
  const nyArray* visualizationId(double handle) const;

 private:
  std::map<double, MechVisRec> fRecords;  ///< by model handle
};

/// The first number of a script's array; kNoHandle if it has none.
double firstHandle(const nyArray* array);

}  // namespace mech
