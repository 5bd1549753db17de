/* Runs the code that `torvane codegen` wrote for any model, and prints its sensors as CSV.
 *
 *   run_model STOP STEP STEPS_PER_ROW [INPUT=VALUE ...]
 *
 * It integrates by the classical Runge-Kutta method with a fixed step. The actuators' inputs are constant, and zero
 * unless given; so is a gravity that is a signal, given in the unit of the machine's gravity. docs/generated-code.md
 * shows how to build it. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt_model.h"

/* A machine's record, and the storage that its engine works on. */
typedef struct {
  Mechanism* mechanism;
  EngineErrorRecord error;
  int numStates;
  double *state, *stepStart, *slope, *slopeSum, *stateOutput;
  int32_t *modes, *previousModes;
  double* inputs[RT_NUM_STAGES];
  double* outputs[RT_NUM_STAGES];
  double link; /* fills the ports that only put the stages in order */
  double gravity[3];
  int32_t firstCall[RT_NUM_STAGES];
  BlockStepInputs in[RT_NUM_STAGES];
  BlockStepOutputs out[RT_NUM_STAGES];
} Machine;

static Machine machines[RT_NUM_MACHINES];

static void fail(const char* message) {
  fprintf(stderr, "%s\n", message);
  exit(EXIT_FAILURE);
}

/* Ends the program if an engine call failed. Each "%s" of the message stands for the next of its blocks. */
static void check(uint8_t failed) {
  if (!failed) return;
  const EngineErrorRecord* error = getErrorMsg();
  int block = 0;
  for (const char* c = error->message; *c; ++c) {
    if (c[0] == '%' && c[1] == 's' && block < ENGINE_ERROR_BLOCK_NAMES && error->blockNames[block]) {
      fputs(error->blockNames[block++], stderr);
      ++c;
    } else {
      fputc(*c, stderr);
    }
  }
  fail("");
}

/* Zeros that last until the program ends. */
static void* zeros(int count, size_t size) {
  void* block = calloc(count + 1, size);
  if (!block) fail("Out of memory.");
  return block;
}

/* A port of width 0 does not exist. */
static void addInput(BlockStepInputs* in, const double* values, int width) {
  if (width == 0) return;
  const double** elements = zeros(width, sizeof *elements);
  for (int i = 0; i < width; ++i) elements[i] = &values[i];
  in->inputs[in->numInputPorts++] = elements;
}

static void addOutput(BlockStepOutputs* out, double* values, int width) {
  if (width > 0) out->outputs[out->numOutputPorts++] = values;
}

static void connectPorts(Machine* m, const ModelMachine* model) {
  /* Each stage begins with its own signals. */
  for (int stage = 0; stage < RT_NUM_STAGES; ++stage) {
    m->inputs[stage] = zeros(model->inputWidths[stage], sizeof(double));
    m->outputs[stage] = zeros(model->outputWidths[stage], sizeof(double));
    addInput(&m->in[stage], m->inputs[stage], model->inputWidths[stage]);
    addOutput(&m->out[stage], m->outputs[stage], model->outputWidths[stage]);
    m->in[stage].firstCallFlag = &m->firstCall[stage];
    m->in[stage].modeVector = m->modes;
  }
  m->firstCall[RT_EVENT] = 1;

  addInput(&m->in[RT_KINEMATIC], m->inputs[RT_DYNAMIC], model->inputWidths[RT_DYNAMIC]);
  addInput(&m->in[RT_KINEMATIC], &m->link, m->mechanism->data->numModes > 0);
  addInput(&m->in[RT_KINEMATIC], m->gravity, 3);
  addOutput(&m->out[RT_KINEMATIC], m->stateOutput, m->numStates);
  addInput(&m->in[RT_DYNAMIC], m->stateOutput, m->numStates);
  addInput(&m->in[RT_DYNAMIC], &m->link, 1);
  addInput(&m->in[RT_DYNAMIC], m->gravity, 3);
  addInput(&m->in[RT_EVENT], &m->link, 1);
  for (int stage = 0; stage < RT_NUM_STAGES; ++stage) addOutput(&m->out[stage], &m->link, 1);
}

static void create(Machine* m, const ModelMachine* model) {
  static const MechanismAllocator allocator = {calloc, free};
  Mechanism* mechanism = m->mechanism = model->getMechanism();
  mechanism->engineError = &m->error;
  mechanism->allocator = &allocator;

  /* The engine reads the parameters as it is created, so they come first. */
  char message[ENGINE_ERROR_MESSAGE_SIZE];
  if (mechanism->mapRuntimeData(mechanism, model->parameters, message, sizeof message)) fail(message);
  check(createEngineMechanism(mechanism));

  /* A state of zeros is the pose in which the model is drawn. */
  m->numStates = mechanism->data->numBlock1States;
  m->state = mechanism->state = zeros(m->numStates, sizeof(double));
  m->stepStart = zeros(m->numStates, sizeof(double));
  m->slope = zeros(m->numStates, sizeof(double));
  m->slopeSum = zeros(m->numStates, sizeof(double));
  m->stateOutput = zeros(m->numStates, sizeof(double));
  m->modes = zeros(mechanism->data->numModes, sizeof(int32_t));
  m->previousModes = zeros(mechanism->data->numModes, sizeof(int32_t));
  memcpy(m->gravity, model->gravity, sizeof m->gravity);
  connectPorts(m, model);
}

/* Computes the outputs and the state's derivative. Signals that vary would be set here, each before its stage. */
static void pass(Machine* m, double time, uint8_t major) {
  m->mechanism->isMajorTimeStep = major;
  for (int stage = 0; stage < RT_NUM_STAGES; ++stage) {
    m->in[stage].time = time;
    m->out[stage].majorTimeStep = major;
  }
  check(kinematicKfcnOutputMethod(m->mechanism, &m->in[RT_KINEMATIC], &m->out[RT_KINEMATIC]));
  check(dynamicKfcnOutputMethod(m->mechanism, &m->in[RT_DYNAMIC], &m->out[RT_DYNAMIC]));
  check(eventKfcnOutputMethod(m->mechanism, &m->in[RT_EVENT], &m->out[RT_EVENT]));
  check(kFcnDerivativesMethod(m->mechanism, m->slope));
}

/* Moves the state back onto the constraints. It reuses the last pass, which must be at the same time. */
static void project(Machine* m) { check(kFcnProjectionMethod(m->mechanism, &m->in[RT_KINEMATIC])); }

/* The pass that ends a step. It is repeated while joints lock or unlock. */
static void majorPass(Machine* m, double time) {
  const int numModes = m->mechanism->data->numModes;
  for (int round = 0; round <= 10 + 4 * numModes; ++round) {
    pass(m, time, 1);
    if (memcmp(m->modes, m->previousModes, numModes * sizeof(int32_t)) == 0) return;
    memcpy(m->previousModes, m->modes, numModes * sizeof(int32_t));
    project(m);
  }
  fail("The joints keep locking and unlocking.");
}

static void integrate(Machine* m, double start, double end) {
  static const double fraction[3] = {0.5, 0.5, 1}, weight[3] = {2, 2, 1};
  const double h = end - start;
  memcpy(m->stepStart, m->state, m->numStates * sizeof(double));
  memcpy(m->slopeSum, m->slope, m->numStates * sizeof(double));
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < m->numStates; ++i) m->state[i] = m->stepStart[i] + fraction[k] * h * m->slope[i];
    pass(m, k == 2 ? end : start + fraction[k] * h, 0);
    for (int i = 0; i < m->numStates; ++i) m->slopeSum[i] += weight[k] * m->slope[i];
  }
  for (int i = 0; i < m->numStates; ++i) m->state[i] = m->stepStart[i] + h / 6 * m->slopeSum[i];
  project(m);
}

static void step(Machine* m, double start, double end) {
  if (m->mechanism->data->mode == ANALYSIS_KINEMATICS) {
    check(kFcnUpdateStateMethod(m->mechanism, m->state));
  } else {
    integrate(m, start, end);
  }
  majorPass(m, end);
}

/* Takes "NAME=VALUE". */
static void setInput(const char* assignment) {
  for (const ModelSignal* input = rt_actuators; input->name; ++input) {
    const size_t length = strlen(input->name);
    if (strncmp(assignment, input->name, length) == 0 && assignment[length] == '=') {
      const double value = atof(assignment + length + 1);
      Machine* m = &machines[input->machine];
      /* Gravity is given in its own unit, and the engine takes it in m/s^2. */
      if (input->stage == RT_GRAVITY) {
        m->gravity[input->offset] = value * rt_machines[input->machine].gravityUnit;
      } else {
        m->inputs[input->stage][input->offset] = value;
      }
      return;
    }
  }
  fail("No such input: rt_actuators in rt_model.h lists them.");
}

/* A number as `torvane simulate` writes it: the fewest digits that read back as the same double, in fixed or exponent
 * notation, whichever is shorter (fixed where they tie). */
static void printNumber(double value) {
  char exponent[32], fixed[400];
  int digits = 1, decimals;
  if (!isfinite(value)) {
    printf("%g", value);
    return;
  }
  for (;; ++digits) {
    snprintf(exponent, sizeof exponent, "%.*e", digits - 1, value);
    if (digits == 17 || strtod(exponent, NULL) == value) break;
  }
  decimals = digits - 1 - atoi(strchr(exponent, 'e') + 1);
  snprintf(fixed, sizeof fixed, "%.*f", decimals > 0 ? decimals : 0, value);
  fputs(strlen(fixed) <= strlen(exponent) ? fixed : exponent, stdout);
}

/* A name with a comma, a quote or a line break is quoted, its quotes doubled. */
static void printName(const char* name) {
  const char* c;
  if (!strpbrk(name, ",\"\r\n")) {
    fputs(name, stdout);
    return;
  }
  putchar('"');
  for (c = name; *c; ++c) {
    if (*c == '"') putchar('"');
    putchar(*c);
  }
  putchar('"');
}

/* The times of the rows are multiples of the step, without the rounding of the product: 15 digits, as a double holds
 * for certain. */
static double outputTime(long n, double h) {
  char text[32];
  snprintf(text, sizeof text, "%.15g", n * h);
  return strtod(text, NULL);
}

static void printRow(double time) {
  printNumber(time);
  for (const ModelSignal* column = rt_sensors; column->name; ++column) {
    putchar(',');
    printNumber(machines[column->machine].outputs[column->stage][column->offset]);
  }
  printf("\n");
}

int main(int argc, char** argv) {
  if (argc < 4 || !(atof(argv[2]) > 0) || atoi(argv[3]) < 1) {
    fail("Usage: run_model STOP STEP STEPS_PER_ROW [INPUT=VALUE ...]");
  }
  const double h = atof(argv[2]);
  const long numSteps = lround(atof(argv[1]) / h);
  const int stepsPerRow = atoi(argv[3]);

  for (int i = 0; i < RT_NUM_MACHINES; ++i) create(&machines[i], &rt_machines[i]);
  for (int i = 4; i < argc; ++i) setInput(argv[i]);

  printf("time");
  for (const ModelSignal* column = rt_sensors; column->name; ++column) {
    putchar(',');
    printName(column->name);
  }
  printf("\n");

  /* The first pass assembles each machine. */
  for (int i = 0; i < RT_NUM_MACHINES; ++i) majorPass(&machines[i], 0);
  printRow(0);
  for (long n = 1; n <= numSteps; ++n) {
    for (int i = 0; i < RT_NUM_MACHINES; ++i) step(&machines[i], (n - 1) * h, n * h);
    if (n % stepsPerRow == 0) printRow(outputTime(n, h));
  }

  for (int i = 0; i < RT_NUM_MACHINES; ++i) destroyEngineMechanism(machines[i].mechanism);
  return EXIT_SUCCESS;
}
