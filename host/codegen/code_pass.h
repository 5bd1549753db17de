#pragma once

#include <string>

namespace host {

class Model;

/// Compiles a model and writes its machines as C into `folder`, which is created if need be. A model that is refused
/// leaves the folder as it was.
void generateCode(Model& model, const std::string& folder);

}  // namespace host
