#pragma once

#include <numerion/interpreter.h>

/// The functions that the interpreter knows from the start.
namespace host::builtins {

/// "feature"(name, inputs...): reads or sets a switch, or calls its handler.
void feature(const InCall& call);

/// "full"(x): a copy that is not sparse.
void full(const InCall& call);

/// "arr2txt"(x): a matrix as "5" or "[1 2;3 4]", in digits that read back exactly. A text stays as it is.
void arr2txt(const InCall& call);

/// "get"(object): a struct of the object's properties. "get"(object, name): one of them.
void get(const InCall& call);

/// "disp"(x): prints a value; a struct one field to a line.
void disp(const InCall& call);

/// "mech_register_enum"(name, cell of items): adds an enumerated type to the registry.
void registerEnum(const InCall& call);

}  // namespace host::builtins
