// The block plug-in interface. A plug-in exports one function,
//   extern "C" const BlockCallbacks* blkGetCallbacks();
// and the host calls those callbacks with one Benchstruct for each block.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct nyArray;

enum class SimulationMode { kNormal = 0, kCodeGeneration = 2 };

/// What a code-generation pass is for.
enum class CodeGenKind { kNone = 0, kProgram = 1, kAccelerator = 2, kLibrary = 3, kReferencedModel = 4 };

/// The argument of blkSimStatusChange.
enum class SimStatusChange { kPause = 0, kContinue = 1 };

/// Bits of Benchstruct::options.
inline constexpr uint32_t kBlockOptionExceptionFree = 0x2;
inline constexpr uint32_t kBlockOptionNoAcceleratorCode = 0x80000;

/// Bits 0 to 2 of BlockParameter::attributes say whether the parameter may change during a run.
inline constexpr uint32_t kParameterTunabilityMask = 0x7;
inline constexpr uint32_t kParameterNotTunable = 0x1;

enum class BlockDataType { kDouble = 0, kInt32 = 7 };

/// What all blocks of a running model share.
struct BenchModel {
  double time = 0;
  double startTime = 0;
  bool majorTimeStep = true;
  bool hostStepFlag = false;  ///< blocks are only to repeat their outputs
  bool resetRequest = false;  ///< set by a block: the solver should not build on its earlier steps

  bool outputTimesOnly = false;  ///< outputs are wanted at `outputTimes` only
  std::vector<double> outputTimes;
  int32_t outputTimeIndex = 0;  ///< of the next one

  SimulationMode simulationMode = SimulationMode::kNormal;
  CodeGenKind codeGenKind = CodeGenKind::kNone;
};

struct BlockParameter {
  const nyArray* value = nullptr;
  uint32_t attributes = 0;
};

struct InputPort {
  int32_t width = 0;
  bool directFeedthrough = false;
  const double* const* elements = nullptr;  ///< from the host: a pointer to each element
};

struct OutputPort {
  int32_t width = 0;
  double* values = nullptr;  ///< from the host
};

struct SampleTime {
  double period = 0;  ///< 0: continuous
  double offset = 0;
};

/// Declared by the block in blkInitializeSizes.
struct BlockSizes {
  int32_t continuousStates = 0;
  int32_t discreteStates = 0;
  int32_t sampleTimes = 0;
  int32_t realWork = 0;
  int32_t integerWork = 0;
  int32_t pointerWork = 0;
  int32_t modes = 0;
  int32_t zeroCrossings = 0;
  int32_t jacobianEntries = 0;
};

/// A block's Jacobian in compressed columns. Rows are state derivatives and then outputs, columns states and then
/// inputs. All three are null unless the host is linearizing.
struct BlockJacobian {
  int32_t* rowIndices = nullptr;    ///< BlockSizes::jacobianEntries of them; written in blkStart
  int32_t* columnStarts = nullptr;  ///< one more than there are columns; written in blkStart
  double* values = nullptr;         ///< one for each row index; zeroed by the host, written in blkJacobian
};

/// Storage of the block's own that holds tunable values.
struct BlockRuntimeParameter {
  std::string name;
  int32_t numDimensions = 0;
  const int32_t* dimensions = nullptr;
  BlockDataType dataType = BlockDataType::kDouble;
  bool complex = false;
  const double* data = nullptr;
  std::vector<int32_t> dialogParameters;  ///< those that it is computed from
  bool transformed = false;
  bool outputAsMatrix = false;
};

/// One entry of a block's code-generation record: a text, a 32-bit integer or a vector of texts.
struct CodeGenSetting {
  /// `count` texts, written as ["a", "b"].
  struct TextVector {
    std::string text;
    int32_t count = 0;
  };

  std::string name;
  std::variant<std::string, int32_t, TextVector> value;
};

/// One block of a running model.
struct Benchstruct {
  // Given by the host from the start.
  BenchModel* model = nullptr;
  std::vector<BlockParameter> parameters;

  // Declared by the block in blkInitializeSizes. A block without any port counts as having failed.
  int32_t expectedParameters = 0;
  uint32_t options = 0;
  std::vector<InputPort> inputs;
  std::vector<OutputPort> outputs;
  BlockSizes sizes;

  std::vector<SampleTime> sampleTimes;                   ///< from blkInitializeSampleTimes
  std::vector<BlockRuntimeParameter> runtimeParameters;  ///< from blkSetWorkWidths
  std::vector<CodeGenSetting> codeGenSettings;           ///< from blkCGW

  // Given by the host after blkInitializeSizes, as long as `sizes` says and all zero. None of it moves afterwards.
  // A block is terminated even if its set-up failed; these may then still be null.
  double* continuousStates = nullptr;
  double* discreteStates = nullptr;
  double* derivatives = nullptr;
  double* realWork = nullptr;
  int32_t* integerWork = nullptr;
  void** pointerWork = nullptr;
  int32_t* modes = nullptr;
  double* zeroCrossings = nullptr;
  BlockJacobian jacobian;

  /// Set by any callback to stop the run with this error.
  std::string errorText;
};

/// None may be null. Those of the set-up are called in the order in which they stand.
struct BlockCallbacks {
  void (*blkInitializeSizes)(Benchstruct* block);
  void (*blkInitializeSampleTimes)(Benchstruct* block);
  void (*blkSetWorkWidths)(Benchstruct* block);
  void (*blkStart)(Benchstruct* block);
  void (*blkInitializeConditions)(Benchstruct* block);

  void (*blkOutputs)(Benchstruct* block);
  void (*blkUpdate)(Benchstruct* block);
  void (*blkDerivatives)(Benchstruct* block);
  void (*blkProjection)(Benchstruct* block);
  void (*blkZeroCrossings)(Benchstruct* block);
  void (*blkJacobian)(Benchstruct* block);

  void (*blkSimStatusChange)(Benchstruct* block, SimStatusChange status);
  void (*blkCGW)(Benchstruct* block);  ///< writes the code-generation record
  void (*blkTerminate)(Benchstruct* block);
};

using BlockCallbacksFunction = const BlockCallbacks* (*)();
inline constexpr char kBlockCallbacksSymbol[] = "blkGetCallbacks";
