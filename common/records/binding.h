/* The records through which `mechanical` and `dynacore` call each other without linking. Valid C and C++.
 * A function that returns uint8_t returns true for an error. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "mechanism.h"

/* The host switch "TorvaneCompilerExports" gives this table's address as "%p" text. */
typedef struct CompilerExports {
  Mechanism* (*getMechanism)(int32_t modelId, int32_t machineIndex);
  void (*setEngineLoaded)(uint8_t loaded);
} CompilerExports;

/* Lent to the engine for all that it builds inside a Mechanism. The C library's calloc and free will do. */
typedef struct MechanismAllocator {
  void* (*allocate)(size_t count, size_t size);
  void (*release)(void* block);
} MechanismAllocator;

enum { ENGINE_ERROR_BLOCK_NAMES = 5, ENGINE_ERROR_MESSAGE_SIZE = 1024 };

typedef struct EngineErrorRecord {
  const char* message;                              /* each "%s" in it stands for the next of blockNames */
  const char* blockNames[ENGINE_ERROR_BLOCK_NAMES]; /* unused entries are null */
  uint8_t pending;                                  /* the error was handed over; the machine must not run */
  char text[ENGINE_ERROR_MESSAGE_SIZE];             /* where `message` points: each record keeps its own copy */
} EngineErrorRecord;

/* VisualizationHooks.rotationForm */
enum RotationFormCode {
  ROTATION_FORM_VECTOR_ANGLE = 1, /* a unit axis, then the angle in radians */
  ROTATION_FORM_MATRIX = 2
};

/* The status given to VisualizationHooks.pause */
enum PauseCode { SIMULATION_PAUSE = 0, SIMULATION_CONTINUE = 1 };

/* How the engine feeds a viewer. All zero until a viewer takes the machine into an animation. */
typedef struct VisualizationHooks {
  uint8_t enabled;
  uint8_t (*animate)(struct VisualizationHooks* hooks); /* called once a frame's targets are written */
  int32_t recordSlot;
  int32_t machineBit;
  int32_t rotationForm; /* RotationFormCode */
  double** rotations;   /* one target for each body but the world, in branch order */
  double** positions;
  uint8_t (*pause)(struct VisualizationHooks* hooks, int32_t status);
} VisualizationHooks;
