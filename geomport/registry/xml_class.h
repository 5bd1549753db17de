#pragma once

#include <numerion/xo.h>

namespace geomport {

/// Declares the class "xml", the only way in and out of documents. `model_root` is the class "geomport_base".
///
/// - "parse"(xml, file) gives the document's root object. When there is none it gives empty, and says nothing.
/// - "emit"(xml, object, file [, doctype name, external id, system literal]) writes a document. It raises
///   GenericException for an object that cannot be written, before it touches the file, and for a failed write.
void register_xml_class(const XOClass& model_root);

}  // namespace geomport
