/*
 * Writes a header and a source that present the same parameters as a nested structure and as a
 * flat vector. Calls must come as beginMachine, then beginBlock, addParameter and endBlock for
 * each block, then endMachine, with close at the very end. Declarations go straight to the header.
 * The two function bodies grow side by side in strings, because each parameter adds to both while
 * the source needs them one after the other.
 */
#include "mechanical/codegen/rtcemitter.h"

#include "common/text/c_literals.h"

namespace mech {
namespace {

std::string blockComment(const std::string& heading, const std::string& blockPath) {
  // A raw path that contains the end mark of a comment would break the generated C, so it goes
  // through cCommentText.
  return "    /*\n     * " + heading + " parameters for block:\n     *     " + common::cCommentText(blockPath) +
         "\n     */\n";
}

std::string arrayCopy(const std::string& destination, const std::string& source, const std::string& count) {
  return "    memcpy(" + destination + ", " + source + ", sizeof(real_t) * " + count + ");\n";
}

}  // namespace

RTCEmitter::RTCEmitter(const std::string& path, const std::string& name)
    : fName(name), fHeader(path + name + ".h"), fSource(path + name + ".c") {
  fHeader << "#ifndef " << name << "_h\n#define " << name << "_h\n";
  fSource << "#include \"" << name << ".h\"\n";
}

void RTCEmitter::close() {
  fHeader << "#endif /* " << fName << "_h */\n/* [EOF] " << fName << ".h */\n";
  fSource << "/* [EOF] " << fName << ".c */\n";
  fHeader.close();
  fSource.close();
}

void RTCEmitter::beginMachine(const std::string& comment, const std::string& key) {
  fKey = key;
  fHeader << "/*\n * Torvane run-time data structure for machine:\n *     " << common::cCommentText(comment)
          << "\n */\ntypedef struct {\n";
}

void RTCEmitter::beginBlock(const std::string& blockPath, const std::string& uniqueName) {
  fBlock = uniqueName;
  fHeader << blockComment("run-time", blockPath) << "    struct {\n";
  fToStructure += blockComment("get runtime", blockPath);
  fToVector += blockComment("arrange runtime", blockPath);
}

// The index range is half open. For block B and name k with indices 3 to 6 the count is 3: the
// header gets k[3], and the copies run between _mech_rtS->B.k and _mech_rtP + 3.
void RTCEmitter::addParameter(const std::string& name, std::size_t firstIndex, std::size_t endIndex) {
  const std::string member = "_mech_rtS->" + fBlock + "." + name;
  const std::string first = std::to_string(firstIndex);
  // One value becomes a plain member, so that C code writes B.k and not B.k[0].
  if (endIndex - firstIndex < 2) {
    fHeader << "        real_t    " << name << ";\n";
    fToStructure += "    " + member + " = _mech_rtP[" + first + "];\n";
    fToVector += "    _mech_rtP[" + first + "] = " + member + ";\n";
  } else {
    const std::string count = std::to_string(endIndex - firstIndex);
    fHeader << "        real_t    " << name << "[" << count << "];\n";
    fToStructure += arrayCopy(member, "_mech_rtP + " + first, count);
    fToVector += arrayCopy("_mech_rtP + " + first, member, count);
  }
}

// C puts the member's name after the structure's body, which is one reason why beginBlock keeps
// it.
void RTCEmitter::endBlock() { fHeader << "    } " << fBlock << ";\n"; }

void RTCEmitter::endMachine() {
  const std::string type = "MachineParameters_" + fKey;
  const std::string toStructure = "rt_vector_to_machine_parameters_" + fKey;
  const std::string toVector = "rt_machine_parameters_to_vector_" + fKey;

  fHeader << "} " << type << ";\n";
  fHeader << "extern void " << toStructure << "(const real_t *, " << type << " *);\n";
  fHeader << "extern void " << toVector << "(const " << type << " *, real_t *);\n\n\n";

  fSource << "/*\n * Convert runtime parameter vector for machine to structure\n */\n";
  fSource << "void " << toStructure << "(const real_t *_mech_rtP, " << type << " *_mech_rtS)\n";
  fSource << "{\n" << fToStructure << "}\n\n";
  fSource << "/*\n * Convert structure for machine to runtime parameter vector\n */\n";
  fSource << "void " << toVector << "(const " << type << " *_mech_rtS, real_t *_mech_rtP)\n";
  fSource << "{\n" << fToVector << "}\n\n";

  // Otherwise the functions of the next machine would repeat these statements.
  fToStructure.clear();
  fToVector.clear();
}

}  // namespace mech
