// Shows the document model to the host's scripts, as the registry package "geomport".
#pragma once

#include <numerion/xo.h>

#include "geomport/model/geomport_base.h"

namespace geomport {

XOApplication& geomport_package();

/// Declares "geomport_base", which it returns, and a class for each model class below it.
const XOClass& register_model_classes();

/// The one interface of an object (null for null). It keeps the object alive, and hangs below its parent's interface.
XORef get_interface(const object_ptr& object);

/// The object behind the interface of a model class (null for null).
object_ptr object_of(const XORef& interface);

}  // namespace geomport
