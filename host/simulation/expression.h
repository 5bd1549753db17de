#pragma once

#include <functional>
#include <memory>
#include <string>

namespace mu {
class Parser;
}

namespace host {

/// A formula whose variables are read, at each evaluation, from where they are stored.
class Expression {
 public:
  /// Gives the address of a variable, which must outlive the expression, or null for an unknown name.
  using Variables = std::function<double*(const std::string& name)>;

  /// Throws std::invalid_argument, naming the offending word.
  Expression(const std::string& text, const Variables& variables);
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;
  ~Expression();

  double evaluate() const;

 private:
  std::unique_ptr<mu::Parser> parser_;
};

}  // namespace host
