// The steps of the run-time data program that compute a work item. In C they call the engine's exports, which are
// compiled from the same routines, so both give the same bits.
#pragma once

#include "mechanical/runtime/ccodebuilder.h"
#include "mechanical/runtime/runtimedatamanipulation.h"

namespace mech {

/// y = f(x)
class UnaryFunction : public RuntimeDataManipulation {
 public:
  // Both items must outlive the step, which keeps bare pointers; the context that owns the program
  // owns them too.
  UnaryFunction(const RuntimeData* x, const RuntimeData* y);

  // The run turns items into addresses for the current pass, so one step serves both the first
  // run, on the items' own values, and later runs, on separate vectors.
  void apply(ProgramRun& run) const final { compute(run.read(*fX), run.write(*fY)); }
  void emitC(CCodeBuilder& builder, const OffendingBlock*& /*offendingBlock*/) const final { emitCompute(builder); }

 protected:
  const RuntimeData* fX;
  const RuntimeData* fY;

 private:
  // The addresses hold for this pass only and must not be kept.
  virtual void compute(const double* x, double* y) const = 0;
  virtual void emitCompute(CCodeBuilder& builder) const = 0;
};

/// y[i] = f(x[i])
class ScalarUnaryFunction : public UnaryFunction {
 public:
  using UnaryFunction::UnaryFunction;

 private:
  void compute(const double* x, double* y) const final;
  void emitCompute(CCodeBuilder& builder) const final;
  // Must be the same formula as emitScalar; a change to one needs the other.
  virtual double scalar(double x) const = 0;
  virtual Expression emitScalar(const Expression& x) const = 0;
};

class AbsFunction final : public ScalarUnaryFunction {
 public:
  using ScalarUnaryFunction::ScalarUnaryFunction;

 private:
  double scalar(double x) const override;
  Expression emitScalar(const Expression& x) const override { return CCodeBuilder::call("fabs", {x}); }
};

// A negative element gives NaN, so a caller that may have one takes abs first, as misalignment
// does.
class SqrtFunction final : public ScalarUnaryFunction {
 public:
  using ScalarUnaryFunction::ScalarUnaryFunction;

 private:
  double scalar(double x) const override;
  Expression emitScalar(const Expression& x) const override { return CCodeBuilder::call("sqrt", {x}); }
};

// A zero element gives infinity rather than an error, so a test for zero has to be recorded first,
// as in normalise.
class InvFunction final : public ScalarUnaryFunction {
 public:
  using ScalarUnaryFunction::ScalarUnaryFunction;

 private:
  double scalar(double x) const override { return 1 / x; }
  Expression emitScalar(const Expression& x) const override { return CCodeBuilder::divide(CCodeBuilder::number(1), x); }
};

// The converter is chosen when the step is recorded: tuning may change the values of x but not the
// kind of rotation. y takes nine elements.
class ConvertToRotationMatrixFunction final : public UnaryFunction {
 public:
  ConvertToRotationMatrixFunction(const RuntimeData* x, const RuntimeData* y, int rotation);

 private:
  void compute(const double* x, double* y) const override;
  void emitCompute(CCodeBuilder& builder) const override;

  int fRotation;
};

// x is nine elements, column by column, and y a single one.
class Det3By3Function final : public UnaryFunction {
 public:
  using UnaryFunction::UnaryFunction;

 private:
  void compute(const double* x, double* y) const override;
  void emitCompute(CCodeBuilder& builder) const override;
};

/// z = f(x, y)
class BinaryFunction : public RuntimeDataManipulation {
 public:
  BinaryFunction(const RuntimeData* x, const RuntimeData* y, const RuntimeData* z);

  // x and y may be parameters or work items, but z only a work item, since write resolves to work
  // storage on a later run.
  void apply(ProgramRun& run) const final { compute(run.read(*fX), run.read(*fY), run.write(*fZ)); }
  void emitC(CCodeBuilder& builder, const OffendingBlock*& offendingBlock) const final;

 protected:
  const RuntimeData* fX;
  const RuntimeData* fY;
  const RuntimeData* fZ;

 private:
  virtual void compute(const double* x, const double* y, double* z) const = 0;
  /// The call, given the addresses of the three items.
  virtual Expression emitCompute(const Expression& x, const Expression& y, const Expression& z) const = 0;
};

/// z = a x y + b x + c y, element by element.
class VectorFunction final : public BinaryFunction {
 public:
  // The defaults give z = 0, so a caller sets just the terms it needs. b = 1 and c = -1 give x -
  // y; a = 1 with strideY = 0 multiplies by one value, so {2, 4} and {3} give {6, 12}.
  struct Form {
    double a = 0;
    double b = 0;
    double c = 0;
    int strideX = 1;
    int strideY = 1;  ///< 0 repeats one value
    int strideZ = 1;
  };

  VectorFunction(const RuntimeData* x, const RuntimeData* y, const RuntimeData* z, const Form& form);

 private:
  void compute(const double* x, const double* y, double* z) const override;
  Expression emitCompute(const Expression& x, const Expression& y, const Expression& z) const override;

  Form fForm;
};

// Each operand and the result have three elements. z must be a different item from x and y.
class Cross3Function final : public BinaryFunction {
 public:
  using BinaryFunction::BinaryFunction;

 private:
  void compute(const double* x, const double* y, double* z) const override;
  Expression emitCompute(const Expression& x, const Expression& y, const Expression& z) const override;
};

class MatrixMultiplyFunction final : public BinaryFunction {
 public:
  // Sizes as stored, before the code transposes anything: the dot product of two vectors of three
  // is 3 x 1 and 3 x 1 with kProductAtB, giving 1 x 1.
  struct Form {
    int rowsX;
    int colsX;
    int rowsY;
    int colsY;
    int code;  ///< common::ProductCode
  };

  MatrixMultiplyFunction(const RuntimeData* x, const RuntimeData* y, const RuntimeData* z, const Form& form);

 private:
  void compute(const double* x, const double* y, double* z) const override;
  Expression emitCompute(const Expression& x, const Expression& y, const Expression& z) const override;

  Form fForm;
};

}  // namespace mech
