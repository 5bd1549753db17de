/* What `dynacore` exports by name, so that generated code can run a mechanism without engine blocks. Valid C and C++.
 * A function that returns uint8_t returns true for an error, which getErrorMsg then describes. */
#pragma once

#include <stdint.h>

#include "binding.h"
#include "mechanism.h"

enum { BLOCK_STEP_MAX_PORTS = 6 };

typedef struct BlockStepInputs {
  double time;
  double startTime;
  int32_t* firstCallFlag; /* starts at 0 for the kinematic block and at 1 for the event block */
  int32_t numInputPorts;
  const double* const* inputs[BLOCK_STEP_MAX_PORTS]; /* each port is an array of pointers to its elements */
  int32_t* modeVector;
  int32_t resetRequest;
} BlockStepInputs;

typedef struct BlockStepOutputs {
  uint8_t outputTimesOnly;
  int32_t numOutputTimes;
  int32_t outputTimeIndex;
  double nextOutputTime;
  uint8_t majorTimeStep;
  uint8_t hostStepFlag; /* the kinematic block only repeats its outputs */
  int32_t numOutputPorts;
  double* outputs[BLOCK_STEP_MAX_PORTS];
} BlockStepOutputs;

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

uint8_t createEngineMechanism(Mechanism* mechanism);
void destroyEngineMechanism(Mechanism* mechanism);
EngineErrorRecord* getErrorMsg(void);

uint8_t kinematicKfcnOutputMethod(Mechanism* mechanism, BlockStepInputs* in, BlockStepOutputs* out);
uint8_t dynamicKfcnOutputMethod(Mechanism* mechanism, BlockStepInputs* in, BlockStepOutputs* out);
uint8_t eventKfcnOutputMethod(Mechanism* mechanism, BlockStepInputs* in, BlockStepOutputs* out);
uint8_t kFcnDerivativesMethod(Mechanism* mechanism, double* derivatives);
uint8_t kFcnUpdateStateMethod(Mechanism* mechanism, double* state);
uint8_t kFcnProjectionMethod(Mechanism* mechanism, BlockStepInputs* in);
uint8_t zcFunction(const double* const* eventInputs, Mechanism* mechanism, double* zeroCrossings);

/* C = A B, A B' or A' B for operation 1, 2 or 3. An operand of kind 1 is dense; kind 2 is a vector that stands for the
 * operator which shifts a load by it, and kind 3 for that operator less the identity. */
void qvMult(double* C, const double* A, const double* B, int rowsA, int colsA, int rowsB, int colsB, int kindA,
            int kindB, int operation);
/* As qvMult, but a sum that is only cancellation noise becomes exactly 0. */
void qvMultAndZero(double* C, const double* A, const double* B, int rowsA, int colsA, int rowsB, int colsB, int kindA,
                   int kindB, int operation);
/* The cross product of `a` with each column of B, in 2 or 3 dimensions. */
void qvVec(double* out, const double* a, const double* B, int rowsA, int colsA, int rowsB, int colsB);
double qvDet3by3(const double* A);
/* out = a x y + b x + c y, element by element, over the first n doubles of x. `out` may be an input. */
void qvVectorFunction(double* out, const double* x, const double* y, double a, double b, double c, int n, int strideOut,
                      int strideX, int strideY);
/* Representations 0 to 11 are the Euler sequences, 12 is a quaternion with the scalar last, 13 a matrix. */
void qvConvertToRotationMatrix(int representation, const double* input, double* rotation);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
