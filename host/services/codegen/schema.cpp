// Declares record types and lays their fields out.

#include <wirebench/emtk_cg.h>

#include <algorithm>
#include <stdexcept>

#include "host/services/codegen/builtins.h"

namespace emtk_cg {
namespace {

void append(struct_type& owner, field added) {
  const size_t size = added.kind == field::form::value ? sizeOf(added.tag) : sizeof(void*);
  added.offset = (owner.end + size - 1) / size * size;
  owner.end = added.offset + size;
  owner.fields.push_back(std::move(added));
}

size_t offsetOfInteger(const struct_type& owner, const std::string& name) {
  const auto found = std::ranges::find(owner.fields, name, &field::name);
  if (found == owner.fields.end() || found->kind != field::form::value || sizeOf(found->tag) != sizeof(int32_t)) {
    throw std::invalid_argument(owner.name + " has no integer field " + name + " yet.");
  }
  return found->offset;
}

}  // namespace

struct_type& context::add_struct_type(const std::string& name) { return structs_.emplace_back(struct_type{name}); }

poly_type& context::add_poly_type(const std::string& name) { return polys_.emplace_back(poly_type{name}); }

void context::add_ref_type(poly_type& poly, int tag, const std::string& typeName) const {
  poly.types[tag] = find(typeName);
}

const struct_type* context::find(const std::string& name) const {
  const auto found = std::ranges::find(structs_, name, &struct_type::name);
  if (found == structs_.end()) {
    throw std::invalid_argument("The record type " + name + " is not declared yet.");
  }
  return &*found;
}

void context::add_field(struct_type& owner, const std::string& name, builtin tag) {
  append(owner, {.name = name, .kind = field::form::value, .tag = tag});
}

void context::add_field(struct_type& owner, const std::string& name, builtin tag, const std::string& countField) {
  append(owner,
         {.name = name, .kind = field::form::array, .tag = tag, .controlOffset = offsetOfInteger(owner, countField)});
}

void context::add_field(struct_type& owner, const std::string& name, const char* typeName) const {
  append(owner, typeName ? field{.name = name, .kind = field::form::reference, .record = find(typeName)} : field{name});
}

void context::add_field(struct_type& owner, const std::string& name, const char* typeName,
                        const std::string& countField) const {
  append(owner, {.name = name,
                 .kind = field::form::references,
                 .record = find(typeName),
                 .controlOffset = offsetOfInteger(owner, countField)});
}

void context::add_field(struct_type& owner, const std::string& name, const poly_type& poly,
                        const std::string& selectorField) {
  append(
      owner,
      {.name = name, .kind = field::form::poly, .poly = &poly, .controlOffset = offsetOfInteger(owner, selectorField)});
}

}  // namespace emtk_cg
