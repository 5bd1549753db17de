// Engine errors. A routine that finds a fault writes `throw setErrorMsg(...)`; the exported entry points catch it and
// return true, and their caller reads the message through `getErrorMsg`.
#pragma once

#include <exception>
#include <initializer_list>
#include <source_location>

namespace dynacore {

/// What is reported for a failure that recorded no message.
inline constexpr char kUnexplainedError[] = "Torvane Engine Error";

/// An error whose message stands in the engine's error record.
struct EngineError : std::exception {
  const char* what() const noexcept override;
};

struct OutOfMemory : EngineError {
  explicit OutOfMemory(const EngineError& recorded) : EngineError(recorded) {}
};

/// Records a message in place of the previous one. Each "%s" stays in it, as the placeholder of the next block name;
/// each "%i" is replaced by the next number.
[[nodiscard]] EngineError setErrorMsg(const char* format, std::initializer_list<const char*> blockNames = {},
                                      std::initializer_list<int> numbers = {});

/// Empties the engine's error record.
void clearErrorMsg();

/// Records that memory ran out while a block's data was built, or, without a name, the model's.
[[nodiscard]] EngineError insufficientMemory(const char* blockName = nullptr);

/// Runs `build`, and reports a lack of memory in it with `insufficientMemory`.
template <class Build>
void allocatingFor(const char* blockName, Build build) {
  try {
    build();
  } catch (const OutOfMemory&) {
    throw insufficientMemory(blockName);
  }
}

/// The boundary of the exports and the block callbacks: runs `work`, and returns whether it failed.
template <class Work>
bool fails(Work work) {
  clearErrorMsg();
  try {
    work();
    return false;
  } catch (const EngineError&) {
    return true;
  }
}

/// Prints the assertion report and returns: the engine goes on. Either text may be null.
void engineAssert(const char* condition, const char* message = nullptr,
                  std::source_location where = std::source_location::current());

/// Prints the report of a forced assertion and returns, as `engineAssert` does.
void engineForcedAssert(const char* condition, const char* message,
                        std::source_location where = std::source_location::current());

/// Marks a case that no compiled record can give. It does nothing.
inline void engineUnreachable() {}

}  // namespace dynacore
