#pragma once

#include <wirebench/emtk_cg.h>

namespace mech {

/// Declares the Mechanism record family to the host, and gives the type of Mechanism itself.
const emtk_cg::struct_type& defineRuntimeDataTypes(emtk_cg::context& context);

}  // namespace mech
