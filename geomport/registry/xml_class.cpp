/*
 * Gives scripts two methods: one turns a file into objects, the other turns objects into a file.
 * Reading runs from the file stream through xml_reader to an interface, while writing unwraps the
 * interface, builds the complete text in memory and then opens the file.
 */
#include "geomport/registry/xml_class.h"

#include <numerion/hq.h>

#include <fstream>

#include "geomport/registry/model_binding.h"
#include "geomport/xml/xml_reader.h"
#include "geomport/xml/xml_writer.h"

namespace geomport {
namespace {

constexpr int kIndent = 2;

/// An instance of "xml" has no state.
struct xml {};

const std::string& text_of(const XOValue& argument) { return std::get<std::string>(argument); }

XORef parse(xml& /*self*/, XOArgs args) {
  // A file that cannot be opened reads as empty text, which does not parse, so the script gets
  // empty here too.
  std::ifstream file(text_of(args[0]), std::ios::binary);
  return get_interface(xml_reader::parse(file));
}

void emit(xml& /*self*/, XOArgs args) {
  const object_ptr object = object_of(std::get<XORef>(args[0]));
  const std::string& file_name = text_of(args[1]);
  if (!object) throw GenericException("There is no object to write to '" + file_name + "'.");
  // "emit" is declared with two or five arguments, so a third one means that the fourth and fifth
  // are there.
  const xml_doctype doctype =
      args.size() > 2 ? xml_doctype{text_of(args[2]), text_of(args[3]), text_of(args[4])} : xml_doctype();
  const std::string text = xml_writer::emit(*object, kIndent, doctype);

  HqFileWriter file;
  if (!file.open(file_name) || !file.write(text) || !file.commit())
    throw GenericException("Cannot write the file '" + file_name + "'.");
}

}  // namespace

void register_xml_class(const XOClass& model_root) {
  const XODataType* text = &StringType::getType();
  const XODataType* object = &XOInterfaceType::getType(model_root);
  XOBinder<xml>(geomport_package().addClass("xml"))
      .defaultConstructor()
      .method("parse", {text}, object, parse)
      .method("emit", {object, text}, nullptr, emit)
      .method("emit", {object, text, text, text, text}, nullptr, emit);
}

}  // namespace geomport
