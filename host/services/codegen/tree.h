#pragma once

// The objects behind <wirebench/cg.h>.

#include <wirebench/cg.h>

#include <memory>
#include <source_location>
#include <vector>

struct cg_obj {
  virtual ~cg_obj() = default;

  cg_ctx* context = nullptr;
  uint32_t flags = 0;
};

struct cg_type : cg_obj {
  std::string prefix;  ///< what precedes a name in its declaration: "int32_t ", "Mechanism *"
};

struct cg_const : cg_obj {
  std::string text;
};

struct cg_var : cg_obj {
  const cg_type* type = nullptr;
  std::string name;   ///< empty for a function's output
  size_t length = 0;  ///< of an array
  const cg_const* initialValue = nullptr;
};

struct cg_node : cg_obj {
  cg_node_code code = CG_NODE_VARIABLE;
  std::vector<cg_operand> operands;
};

struct cg_cfg : cg_obj {
  /// An assignment, or a condition with the statements that depend on it.
  struct Statement {
    const cg_node* node;
    std::vector<Statement> body;
  };

  std::vector<Statement> statements;
  std::vector<std::vector<Statement>*> open;  ///< the lists under construction, innermost last
};

struct cg_scope : cg_obj {
  std::string name;
  std::string usage;
  std::vector<const cg_scope*> imports;
  std::vector<const cg_var*> variables;
  std::vector<const cg_fcn*> functions;
};

struct cg_fcn : cg_obj {
  std::string name;
  cg_var* output = nullptr;
  cg_scope* locals = nullptr;
  cg_cfg* body = nullptr;
};

struct cg_ctx {
  /// An object in its owner's memory.
  template <class Object>
  Object* make() {
    std::unique_ptr<cg_obj, Destroy> owned(std::construct_at(static_cast<Object*>(allocate(sizeof(Object)))),
                                           {callbacks.release});
    owned->context = this;
    return static_cast<Object*>(objects.emplace_back(std::move(owned)).get());
  }

  /// Reports a misuse through the owner's assertion callback.
  void require(bool holds, const char* text, std::source_location where = std::source_location::current()) const;

  struct Destroy {
    void operator()(cg_obj* object) const {
      std::destroy_at(object);
      release(object);
    }

    void (*release)(void* block);
  };

  cg_callbacks callbacks;
  std::vector<std::unique_ptr<cg_obj, Destroy>> objects;
  cg_scope* globalScope = nullptr;

 private:
  void* allocate(size_t size) const;
};
