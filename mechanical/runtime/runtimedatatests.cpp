/*
 * Rejects single values that break a condition, by two routes that must agree: apply tests the
 * value during a run and throws, while emitC writes the same test into generated C. Subclasses
 * supply the condition as holds and its negation as failureCondition.
 */
#include "mechanical/runtime/runtimedatatests.h"

#include <algorithm>

#include "mechanical/core/error.h"

namespace mech {

using C = CCodeBuilder;

RuntimeDataTest::RuntimeDataTest(const RuntimeData* data, Message message) : fData(data), fMessage(std::move(message)) {
  qvAssert(data != nullptr, "data");
  qvAssert(data->getValueSize() == 1, "data->getValueSize() == 1");
}

void RuntimeDataTest::apply(ProgramRun& run) const {
  if (!holds(*run.read(*fData))) {
    throw ErrExcept(fMessage);
  }
}

void RuntimeDataTest::emitC(CCodeBuilder& builder, const OffendingBlock*& offendingBlock) const {
  std::string text = offendingBlock ? offendingBlock->name + ": " + fMessage.text() : fMessage.text();
  text.resize(std::min(text.size(), Message::kMaxLength));
  std::ranges::replace(text, '\n', ' ');

  builder.beginIf(failureCondition(fData->elementExpression(builder)));
  builder.errorExit(text);
  builder.endIf();
}

Expression ZeroTest::failureCondition(const Expression& x) const { return C::notEqual(x, C::number(0)); }

Expression NonZeroTest::failureCondition(const Expression& x) const { return C::equal(x, C::number(0)); }

Expression LessThanTest::failureCondition(const Expression& x) const {
  // Negating the comparison, instead of testing x >= threshold, makes NaN fail here as it does in
  // holds: NaN < 5 is false, so the error branch is taken.
  return C::logicalNot(C::less(x, C::number(fThreshold)));
}

Expression GreaterThanTest::failureCondition(const Expression& x) const {
  return C::logicalNot(C::greater(x, C::number(fThreshold)));
}

}  // namespace mech
