// What the plug-in throws, always by value: a QVException for the user, a QVAssertion for a fault of its own.
#pragma once

#include <wirebench/errors.h>

#include <exception>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "mechanical/messages/messages.h"

namespace mech {

class QVException : public std::exception {
 public:
  /// Reports the error to the block-diagram host, once. The host owns the result, which outlives the exception.
  virtual WBError* hostError() const = 0;
  virtual std::string messageText() const = 0;
};

/// A user error: `throw ErrExcept(MC_InvalidUnit, text)`, or `throw ErrExcept({block}, MC_GenericError, text)` to name
/// the offending blocks. To add a block on the way out, catch it by reference and rethrow with `throw;`.
class ErrExcept : public QVException {
 public:
  static constexpr std::size_t kMaxObjects = 8;

  explicit ErrExcept(Message message) : fMessage(std::move(message)) {}

  template <class... Texts>
  explicit ErrExcept(MessageId id, const Texts&... arguments) : fMessage(id, arguments...) {}

  template <class... Texts>
  ErrExcept(const std::vector<WBObject*>& objects, MessageId id, const Texts&... arguments)
      : fMessage(id, arguments...) {
    for (WBObject* object : objects) {
      addObject(object);
    }
  }

  MessageId getMessageId() const { return fMessage.id(); }
  /// Null where none was given.
  const char* getArgument(std::size_t i) const;
  const std::vector<WBObject*>& getObjects() const { return fObjects; }
  const std::vector<ErrExcept>& getNested() const { return fNested; }

  /// Names one more offending block, here and in every nested error. Repeats, and any beyond kMaxObjects, are dropped.
  void addObject(WBObject* object);
  void addNested(ErrExcept error) { fNested.push_back(std::move(error)); }

  /// Reports this error and then the nested ones; gives the last report.
  WBError* hostError() const override;
  /// Of this error alone.
  std::string messageText() const override { return fMessage.text(); }

 private:
  Message fMessage;
  std::vector<WBObject*> fObjects;
  std::vector<ErrExcept> fNested;
  mutable WBError* fHostError = nullptr;
};

/// Collects errors to throw together: the first fills the slot, and the others are nested in it.
void accumulateError(std::optional<ErrExcept>& slot, ErrExcept error);

/// A host function failed.
class QVNumerionError : public ErrExcept {
 public:
  QVNumerionError(std::string_view function, std::string_view hostText)
      : ErrExcept(MC_FunctionCallError, function, hostText) {}

  /// The host's own words.
  const char* errorText() const { return getArgument(1); }
};

/// Memory is exhausted. It holds nothing, so the language's emergency reserve is enough to throw it.
class QVMallocError : public QVException {
 public:
  WBError* hostError() const override;
  std::string messageText() const override { return Message(MC_MallocError).text(); }
};

[[noreturn]] void throwMallocError();

/// An internal fault. Constructing it prints the report; a null `condition` makes it a forced assertion.
class QVAssertion : public std::exception {
 public:
  QVAssertion(const char* file, int line, const char* condition, const char* message);
};

/// Throws a QVAssertion that names the caller's file and line. An empty text is left out of the report.
[[noreturn]] void failAssertion(std::string_view condition, std::string_view message = {},
                                std::source_location where = std::source_location::current());

/// Asserts `holds`, which the report spells as `condition`: `qvAssert(i < size, "i < data.size()")`.
inline void qvAssert(bool holds, std::string_view condition, std::string_view message = {},
                     std::source_location where = std::source_location::current()) {
  if (!holds) {
    failAssertion(condition, message, where);
  }
}

/// Tells the host that an entry point gave up on an internal fault. Silent except on the host's signal thread.
void reportForcedAssertion(const char* title, const char* file, int line, const char* message);

}  // namespace mech
