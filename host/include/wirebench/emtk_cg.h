#pragma once

// Describes a family of C records, so that a live graph of them can be reproduced as static data in generated code.

#include <wirebench/cg.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace emtk_cg {

enum class builtin { real = 1, integer = 5, code = 8, boolean = 9, string = 10 };

struct struct_type;

/// A pointer whose record type is chosen by the value of another field.
struct poly_type {
  std::string name;
  std::map<int, const struct_type*> types;
};

struct field {
  enum class form { value, array, reference, references, slot, poly };

  std::string name;
  form kind = form::slot;
  builtin tag = builtin::integer;       ///< of a value, or of an array's elements
  const struct_type* record = nullptr;  ///< that one reference, or each of several, points to
  const poly_type* poly = nullptr;
  size_t offset = 0;
  size_t controlOffset = 0;  ///< of the field that counts the elements, or that selects the record type
};

struct struct_type {
  std::string name;
  std::vector<field> fields;
  size_t end = 0;  ///< just past the last field
};

/// Where the reproduction goes: into a function's body, which leaves `result` pointing to it.
struct cg_ir_emitter {
  cg_scope* scope;
  cg_cfg* graph;
  cg_var* result;
};

/// Fields are laid out in the order of declaration, each aligned to its size. A name must be declared before it is
/// used; one that is not raises std::invalid_argument.
class context {
 public:
  struct_type& add_struct_type(const std::string& name);
  poly_type& add_poly_type(const std::string& name);
  void add_ref_type(poly_type& poly, int tag, const std::string& typeName) const;

  /// A value.
  static void add_field(struct_type& owner, const std::string& name, builtin tag);
  /// A pointer to as many values as `countField` holds.
  static void add_field(struct_type& owner, const std::string& name, builtin tag, const std::string& countField);
  /// A pointer to one record. Without a type name it is a slot, which is not followed and is reproduced as null.
  void add_field(struct_type& owner, const std::string& name, const char* typeName) const;
  /// A pointer to as many pointers to records as `countField` holds.
  void add_field(struct_type& owner, const std::string& name, const char* typeName,
                 const std::string& countField) const;
  /// A pointer to the record that `selectorField` chooses.
  static void add_field(struct_type& owner, const std::string& name, const poly_type& poly,
                        const std::string& selectorField);

  /// Reproduces all that `record` reaches. Shared records stay shared, and an array that lies within another stays
  /// there. Nothing is const.
  static void parse(const cg_ir_emitter& emitter, const struct_type& type, const void* record);

 private:
  const struct_type* find(const std::string& name) const;

  std::deque<struct_type> structs_;
  std::deque<poly_type> polys_;
};

}  // namespace emtk_cg
