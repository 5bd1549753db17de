#pragma once

#include <deque>
#include <memory>
#include <memory_resource>
#include <optional>

#include "mechanical/runtime/runtimedatabuilder.h"
#include "mechanical/runtime/runtimedatamanipulation.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {

class RTUserDataList;

/// The program that derives all that the engine reads from a machine's tunable parameters.
///
/// It is recorded once, as the blocks compile, and its outputs are packed into one vector that the engine's records
/// point into. Tuning runs it again and rewrites that vector in place; generated code carries it as C.
class RuntimeDataContext {
 public:
  RuntimeDataContext() = default;
  RuntimeDataContext(const RuntimeDataContext&) = delete;
  RuntimeDataContext& operator=(const RuntimeDataContext&) = delete;

  // The three phases, in this order. The first two calls may be repeated.
  RuntimeDataBuilder& beginBuilding();
  RuntimeDataManipulator& beginManipulating();
  void finishManipulating();

  /// The values of all parameters, in order of creation. It stays where it is once building is over.
  std::span<double> getParameterVector() { return fInputVector; }
  std::span<const double> getParameterVector() const { return fInputVector; }
  /// The packed outputs, which never move.
  std::span<double> getRuntimeVector();
  std::size_t getWorkSize() const { return fWorkVector.size(); }

  /// Takes other parameter values, and returns true if there was nothing to change. A failing test raises its message,
  /// naming its block, and changes nothing.
  bool update(std::span<const double> parameters);
  /// Computes the packed vector afresh. A planar run leaves it rotated into the plane, so each run needs this first.
  void rewriteRuntimeVector();

  /// Appends a description of each parameter.
  void collectUserData(RTUserDataList& list) const;
  /// Writes the program as statements over the arrays "input", "work" and "output".
  void emitC(CCodeBuilder& builder) const;

  RuntimeData* addInputData(std::string_view name, std::span<const double> values);
  RuntimeData* newWorkData(int count, const double* values);
  CompoundRuntimeData* createCompound(std::size_t size) { return &fCompounds.emplace_back(size); }
  void addManipulation(std::unique_ptr<RuntimeDataManipulation> step);
  void bindOutput(const RuntimeData* item, double** target);

  /// Zero-filled plain records that live as long as the context; null for none.
  template <class Record>
    requires std::is_trivial_v<Record>
  Record* allocate(std::size_t count = 1) {
    if (count == 0) {
      return nullptr;
    }
    Record* records = std::pmr::polymorphic_allocator<Record>(&fArena).allocate(count);
    std::uninitialized_value_construct_n(records, count);
    return records;
  }

 private:
  enum State { NEW, BUILDING, MANIPULATING, RUNNABLE };

  struct Output {
    const RuntimeData* item;
    double** target;
  };

  RuntimeData* newRuntimeData(std::string_view name, int count, const double* values, RuntimeData::Location location);
  void run(std::span<const double> parameters);

  State fState = NEW;
  std::pmr::monotonic_buffer_resource fArena;
  std::deque<RuntimeData> fItems;
  std::deque<CompoundRuntimeData> fCompounds;
  std::vector<std::unique_ptr<RuntimeDataManipulation>> fProgram;
  std::vector<Output> fOutputs;
  std::vector<double> fInputVector;
  std::vector<double> fWorkVector;  ///< the work items' initial values: no step ever writes here
  std::vector<double> fRuntimeVector;
  RuntimeDataBuilder fBuilder{*this};
  std::optional<RuntimeDataManipulator> fManipulator;
};

}  // namespace mech
