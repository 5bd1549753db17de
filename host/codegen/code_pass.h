#pragma once

#include <string>

#include <wirebench/cg.h>

#include "host/codegen/model_header.h"

namespace host {

class Model;

/// The files that a code pass writes into its folder: the prelude, the domain's module, map and data, each a header
/// and a source, and the model's header. The domain's names are the plug-in's; a test holds them to what it writes.
inline constexpr const char* kCodeFiles[] = {kCgPreludeName,        "rt_mechanism.h",     "rt_mechanism.c",
                                             "rt_mechanism_map.h",  "rt_mechanism_map.c", "rt_mechanism_data.h",
                                             "rt_mechanism_data.c", kModelHeaderName};

/// Compiles a model and writes its machines as C into `folder`, which is created if need be. A model that is refused
/// leaves the folder as it was.
void generateCode(Model& model, const std::string& folder);

}  // namespace host
