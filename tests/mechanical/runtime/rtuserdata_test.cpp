/*
 * Checks how block paths and parameter names become identifiers, and how sortAndNumber orders them
 * and makes them unique. The unique names are read after that call, since it settles both the
 * order and the numbers.
 */
#include "mechanical/runtime/rtuserdata.h"

#include <gmock/gmock.h>

namespace mech {
namespace {

/// "block.member" for each (path, parameter), in emitted order.
std::vector<std::string> namesOf(const std::vector<std::pair<std::string, std::string>>& parameters) {
  RTUserDataList list;
  for (const auto& [path, parameter] : parameters) {
    list.add({path, parameter, 0, 1});
  }
  list.sortAndNumber();
  std::vector<std::string> names;
  for (const RTUserData& parameter : list) {
    names.push_back(parameter.uniqueName + "." + parameter.memberName);
  }
  return names;
}

TEST(RTUserData, ABlockNameBecomesAnIdentifier) {
  // The part after the last slash counts, even where the slash is doubled. A run of other
  // characters becomes one underscore, but none at the start or next to an existing one. A leading
  // digit or a reserved word gets an underscore in front, and 27 characters are kept.
  const std::pair<std::string, std::string> cases[] = {{"plant/My Block-1", "My_Block_1"},
                                                       {"plant/sub/3D body", "_3D_body"},
                                                       {"plant/  a  b", "a_b"},
                                                       {"plant/x_ _y", "x__y"},
                                                       {"plant/(1) arm", "_1_arm"},
                                                       {"plant/link 1//2", "_2"},
                                                       {"plant/long", "_long"},
                                                       {"plant/SIZE_MAX", "_SIZE_MAX"},
                                                       {"plant/" + std::string(40, 'a'), std::string(27, 'a')}};
  for (const auto& [path, identifier] : cases) {
    EXPECT_EQ(RTUserData(path, "Mass", 0, 1).identifier, identifier);
  }
}

TEST(RTUserData, NamesThatClashAreNumberedAroundThoseThatDoNot) {
  // The members of one block share its number: m/a/Gain sorts before m/b/Gain and takes 0 for both
  // J and K.
  EXPECT_THAT(namesOf({{"m/b/Gain", "K"}, {"m/a/Gain", "K"}, {"m/a/Gain", "J"}, {"m/Gain2", "K"}}),
              testing::ElementsAre("Gain_0.J", "Gain_0.K", "Gain_1.K", "Gain2.K"));
  // The block "Gain 0" already becomes Gain_0, so the two clashing blocks are numbered from 1.
  EXPECT_THAT(namesOf({{"m/a/Gain", "K"}, {"m/b/Gain", "K"}, {"m/Gain 0", "K"}, {"m/()", "K"}}),
              testing::ElementsAre("_1.K", "Gain_1.K", "Gain_2.K", "Gain_0.K"));
  // Two members reduce to tip_APos; one keeps that name and the other gets a number.
  EXPECT_THAT(namesOf({{"m/B", "tip APos"}, {"m/B", "tip_APos"}, {"m/B", "2Pos"}}),
              testing::ElementsAre("B._2Pos", "B.tip_APos_0", "B.tip_APos"));
}

}  // namespace
}  // namespace mech
