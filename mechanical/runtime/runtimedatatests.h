// The steps of the run-time data program that reject a value.
#pragma once

#include "mechanical/messages/messages.h"
#include "mechanical/runtime/ccodebuilder.h"
#include "mechanical/runtime/runtimedatamanipulation.h"

namespace mech {

/// Raises its message unless a condition holds for an item of one value. In C, it leaves the function with the text.
class RuntimeDataTest : public RuntimeDataManipulation {
 public:
  RuntimeDataTest(const RuntimeData* data, Message message);

  void apply(ProgramRun& run) const final;
  void emitC(CCodeBuilder& builder, const OffendingBlock*& offendingBlock) const final;

 private:
  virtual bool holds(double x) const = 0;
  /// The negation of `holds`, for NaN too.
  virtual Expression failureCondition(const Expression& x) const = 0;

  const RuntimeData* fData;
  Message fMessage;
};

class ZeroTest final : public RuntimeDataTest {
 public:
  using RuntimeDataTest::RuntimeDataTest;

 private:
  bool holds(double x) const override { return x == 0; }
  Expression failureCondition(const Expression& x) const override;
};

class NonZeroTest final : public RuntimeDataTest {
 public:
  using RuntimeDataTest::RuntimeDataTest;

 private:
  bool holds(double x) const override { return x != 0; }
  Expression failureCondition(const Expression& x) const override;
};

class LessThanTest final : public RuntimeDataTest {
 public:
  LessThanTest(const RuntimeData* data, double threshold, Message message)
      : RuntimeDataTest(data, std::move(message)), fThreshold(threshold) {}

 private:
  bool holds(double x) const override { return x < fThreshold; }
  Expression failureCondition(const Expression& x) const override;

  double fThreshold;
};

class GreaterThanTest final : public RuntimeDataTest {
 public:
  GreaterThanTest(const RuntimeData* data, double threshold, Message message)
      : RuntimeDataTest(data, std::move(message)), fThreshold(threshold) {}

 private:
  bool holds(double x) const override { return x > fThreshold; }
  Expression failureCondition(const Expression& x) const override;

  double fThreshold;
};

}  // namespace mech
