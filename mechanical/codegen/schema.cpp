#include "mechanical/codegen/schema.h"

#include <cstddef>

#include "common/records/mechanism.h"
#include "mechanical/core/error.h"

namespace mech {
namespace {

/// The host reads live records at the offsets that it computes, so a schema out of step with them must not be used.
void checkLastField(const emtk_cg::struct_type& type, std::size_t offset, std::size_t size) {
  const emtk_cg::field& field = type.fields.back();
  qvAssert(field.offset == offset && type.end == offset + size, "the schema matches the record",
           type.name + "." + field.name);
}

}  // namespace

const emtk_cg::struct_type& defineRuntimeDataTypes(emtk_cg::context& context) {
  emtk_cg::struct_type* declared = nullptr;
  std::map<std::string, emtk_cg::poly_type*> polyTypes;

  // clang-format off
#define RECORD(Type) { using Record = ::Type; declared = &context.add_struct_type(#Type);
#define END_RECORD }
#define FIELD(name, ...) \
  context.add_field(*declared, #name, __VA_ARGS__); \
  checkLastField(*declared, offsetof(Record, name), sizeof(decltype(Record::name)));
#define VALUE(kind, name) FIELD(name, emtk_cg::builtin::kind)
#define ARRAY(kind, name, count) FIELD(name, emtk_cg::builtin::kind, #count)
#define REF(Type, name) FIELD(name, #Type)
#define REFS(Type, name, count) FIELD(name, #Type, #count)
#define SLOT(name) FIELD(name, nullptr)
#define POLY(Type, name, selector) FIELD(name, *polyTypes.at(#Type), #selector)
#define POLY_TYPE(Type) polyTypes[#Type] = &context.add_poly_type(#Type);
#define CHOICE(Poly, tag, Type) context.add_ref_type(*polyTypes.at(#Poly), tag, #Type);
#include "mechanical/codegen/schema.inc"
  // clang-format on

  return *declared;
}

}  // namespace mech
