/*
 * Compiles a formula with muParser and binds its names to addresses that the caller supplies, so
 * `evaluate` reads the current values without parsing again. The constructor does all the checking
 * and reports a bad formula as `std::invalid_argument`.
 */
#include "host/simulation/expression.h"

#include <muParser.h>

#include <numbers>
#include <stdexcept>

#include "host/diagram/error.h"

namespace host {
namespace {

/// The parser would take a lone "=" as an order to overwrite a sensor's value.
bool hasAssignment(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips both characters of `<=`, `>=`, `!=` and `==`. So "a==b" passes, while in "a===b" the
    // third sign stands alone and counts as an assignment.
    if (std::string_view("<>!=").find(text[i]) != std::string_view::npos && text.substr(i + 1).starts_with('=')) {
      ++i;
    } else if (text[i] == '=') {
      return true;
    }
  }
  return false;
}

}  // namespace

Expression::Expression(const std::string& text, const Variables& variables) : parser_(std::make_unique<mu::Parser>()) {
  if (hasAssignment(text)) {
    throw std::invalid_argument(R"("=" cannot be used; compare with "==")");
  }
  try {
    // Lets a name such as "a.b[1]" be read as one variable.
    parser_->DefineNameChars((std::string(parser_->ValidNameChars()) + ".[]").c_str());
    parser_->DefineConst("_pi", std::numbers::pi);  // the parser's own has 13 digits
    parser_->DefineConst("pi", std::numbers::pi);
    parser_->SetExpr(text);

    // A copy, because `DefineVar` changes the parser while the loop runs.
    const mu::varmap_type used = parser_->GetUsedVar();
    for (const auto& [name, unbound] : used) {
      double* value = variables(name);
      if (value == nullptr) {
        throw std::invalid_argument("unknown name " + inQuotes(name));
      }
      parser_->DefineVar(name, value);
    }

    // The first evaluation compiles the text.
    parser_->Eval();
    if (parser_->GetNumResults() != 1) {
      throw std::invalid_argument("it gives more than one value");
    }
  } catch (const mu::ParserError& error) {
    // muParser's error type does not derive from `std::exception`, so it is translated for
    // callers.
    throw std::invalid_argument(error.GetMsg());
  }
}

// Defaulted here, where `mu::Parser` is complete; the header only declares it, and `unique_ptr`
// could not delete it there.
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

// A moved-from expression has no parser and must not be evaluated.
double Expression::evaluate() const { return parser_->Eval(); }

}  // namespace host
