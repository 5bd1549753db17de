#pragma once

#include <string>

namespace host {

class Model;

/// The files that a code pass writes into its folder: the prelude, the domain's module, map and data, each a header
/// and a source, and the model's header.
inline constexpr const char* kCodeFiles[] = {"rt_prelude.h",        "rt_mechanism.h",     "rt_mechanism.c",
                                             "rt_mechanism_map.h",  "rt_mechanism_map.c", "rt_mechanism_data.h",
                                             "rt_mechanism_data.c", "rt_model.h"};

/// Compiles a model and writes its machines as C into `folder`, which is created if need be. A model that is refused
/// leaves the folder as it was.
void generateCode(Model& model, const std::string& folder);

}  // namespace host
