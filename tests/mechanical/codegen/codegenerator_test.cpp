/*
 * Generated C is checked by running it: each of the first two tests writes C into a temporary
 * folder, builds it with a small main program, and compares the text that the executable prints
 * with expected values. The first carries a whole sample program through CodeGenerator, the second
 * a bare parameter list through RTCEmitter. A generator or emitter has to have finished its files
 * before the build starts, because the main programs include them by name. The last test stops
 * short of building and provokes failures to open or to write the output files.
 */
#include "mechanical/codegen/codegenerator.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "common/text/c_literals.h"
#include "mechanical/codegen/rtcemitter.h"
#include "tests/mechanical/core/raises.h"
#include "tests/mechanical/runtime/sampleprogram.h"
#include "tests/support/c_compiler.h"

namespace mech {
namespace {

/// Maps the parameters on its command line. Prints the message, or the packed vector and the record's view of it.
constexpr const char* kMapAndPrint = R"(
#include <stdio.h>
#include <stdlib.h>
#include "rt_prelude.h"
#include "map.c"
#include "module.h"

int main(int argc, char** argv) {
  Mechanism* m = rt_get_mechanism_k();
  real_t input[7];
  char message[24];
  if (argc != 8) return 2;
  for (int i = 0; i < 7; ++i) input[i] = strtod(argv[i + 1], 0);
  if (m->mapRuntimeData(m, input, message, sizeof message)) return !printf("%s", message);
  for (int i = 0; i < m->nruntimeData; ++i) printf("%.17g ", m->runtimeData[i]);
  printf("%.17g", m->transform2D->real[0]);
  return m != rt_get_mechanism_k();
}
)";

TEST(CodeGenerator, TheProgramAsCGivesTheSameBitsAndTheSameRefusals) {
  const test::TemporaryFolder folder;
  SampleProgram program(kSampleValues);
  const std::span<double> packed = program.context.getRuntimeVector();
  // The record borrows the vector and the radius handle from program, so program has to stay alive
  // while the code is generated.
  const Mechanism mechanism = {.nruntimeData = static_cast<int>(packed.size()),
                               .runtimeData = packed.data(),
                               .transform2D = program.radiusHandle};
  CodeGenerator generator(folder.path(), "module", "map");
  generator.emitMachine("k", mechanism, program.context);
  generator.writeModule();
  cgWritePrelude(folder.path());
  folder.write("main.c", kMapAndPrint);
  const std::string map = test::buildWithEngine(folder, {folder.path("main.c"), folder.path("module.c")});

  // The executable exits with 2 unless it gets exactly seven numbers, so each call passes seven
  // values.
  const auto mapped = [&](const std::vector<double>& values) {
    std::vector<std::string> command = {map};
    std::ranges::transform(values, std::back_inserter(command), common::cShortNumber);
    return test::outputOf(command);
  };
  std::istringstream output(mapped(kOtherSampleValues));
  std::vector<double> expected = SampleProgram(kOtherSampleValues).packed();
  expected.push_back(kOtherSampleValues.back());
  // The executable prints the packed vector and then the record's view of the radius, hence the
  // extra last element. Seventeen significant digits identify a double uniquely, so reading the
  // text back and comparing with == loses nothing.
  EXPECT_EQ(std::vector<double>(std::istream_iterator<double>(output), {}), expected);

  // The text stops after 23 characters because main offers a buffer of 24 and the last one holds
  // the terminator.
  EXPECT_EQ(mapped({0, 0, 0, 0, 0, 0, 1}), "m/Hinge: Joint primitiv");
  // The block's name contains two question marks and a slash, which C can read as a trigraph for a
  // backslash, and the message contains quotes. Both have to survive being written as a C string
  // literal.
  EXPECT_EQ(mapped({1, 0, 0, 0, 0, 0, NAN}), "m/Gear?\?/2: no \"radius\"");
  EXPECT_EQ(mapped({1, 0, 0, 0, 0, 0, 100}), "too large");
}

TEST(RTCEmitter, AMemberOfTheStructureIsItsSliceOfTheVector) {
  const test::TemporaryFolder folder;
  RTUserDataList parameters;
  // These names are awkward in C: one holds the characters that end a comment, "switch" is a
  // keyword and "tip APos" has a space. The main program below reaches the member as
  // _switch.tip_APos.
  parameters.add({"m/a*/switch", "tip APos", 0, 3});
  parameters.add({"m/Rod", "Mass", 3, 4});
  parameters.add({"m/Rod", "Axis", 4, 6});
  parameters.sortAndNumber();
  RTCEmitter emitter(folder.path(), "data");
  // Two machines go into one file, so their declarations must not collide. Only the one emitted as
  // k is used below.
  parameters.emit("m/*/Ground", "first", emitter);
  parameters.emit("m/Ground", "k", emitter);
  emitter.close();
  cgWritePrelude(folder.path());
  folder.write("main.c", R"(
    #include <stdio.h>
    #include "rt_prelude.h"
    #include "data.c"
    int main(void) {
      real_t in[6] = {1, 2, 3, 4, 5, 6}, out[6];
      MachineParameters_k named;
      rt_vector_to_machine_parameters_k(in, &named);
      named.Rod.Mass *= 10;
      named._switch.tip_APos[1] *= -1;
      rt_machine_parameters_to_vector_k(&named, out);
      for (int i = 0; i < 6; ++i) printf("%g ", out[i]);
      return 0;
    })");
  // The second element of the slice from 0 to 3 is negated, 2 to -2, and the slice from 3 to 4 is
  // multiplied by ten, 4 to 40. The other numbers make the round trip unchanged.
  EXPECT_EQ(test::outputOf({test::buildWithEngine(folder, {folder.path("main.c")})}), "1 -2 3 40 5 6 ");
}

TEST(CodeGenerator, AFileThatCannotBeWrittenIsAnErrorThatNamesIt) {
  installMessageCatalogue();
  const auto namesFile = [](const char* name) {
    return testing::Throws<ErrExcept>(testing::Property(&ErrExcept::messageText, testing::HasSubstr(name)));
  };
  const test::TemporaryFolder folder;
  // The constructor alone has to fail here, since nothing is written through the object
  // afterwards.
  EXPECT_THAT([&] { CodeGenerator(folder.path("missing"), "module", "map"); }, namesFile("missing/map.c"));

  for (const char* name : {"module.c", "map.h"}) {
    // An earlier pass may have left a real file here, and create_symlink fails on a path that
    // exists.
    std::filesystem::remove(folder.path(name));
    // On Linux, /dev/full can be opened but refuses every write for lack of space, so the error
    // only shows once data is written or flushed.
    std::filesystem::create_symlink("/dev/full", folder.path(name));
    EXPECT_THAT([&] { CodeGenerator(folder.path(), "module", "map").writeModule(); }, namesFile(name));
    std::filesystem::remove(folder.path(name));
  }
}

}  // namespace
}  // namespace mech
