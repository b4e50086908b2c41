// The role the process gives its sound streams through the environment
// (the sound card's path through the sound server): "phone", unless the
// user already chose one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/AudioSystems.h"

namespace zy {
namespace {

struct RoleCase {
  const char* name;
  std::optional<std::string> before;  // nullopt: unset
  std::string after;
};

class SoundRoleTest : public ::testing::TestWithParam<RoleCase> {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv(kSoundRoleVariable)) saved_ = v;
  }
  void TearDown() override {
    if (saved_) {
      setenv(kSoundRoleVariable, saved_->c_str(), 1);
    } else {
      unsetenv(kSoundRoleVariable);
    }
  }
  std::optional<std::string> saved_;
};

TEST_P(SoundRoleTest, SetsPhoneUnlessChosen) {
  const RoleCase& c = GetParam();
  if (c.before) {
    setenv(kSoundRoleVariable, c.before->c_str(), 1);
  } else {
    unsetenv(kSoundRoleVariable);
  }
  SetProcessSoundRole();
  const char* now = std::getenv(kSoundRoleVariable);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now, c.after);
  // A second call (a second system in the same process) changes nothing.
  SetProcessSoundRole();
  EXPECT_EQ(std::getenv(kSoundRoleVariable), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundRoleTest,
                         ::testing::Values(RoleCase{"Unset", std::nullopt, "phone"},
                                           RoleCase{"ChosenByUser", "music", "music"},
                                           RoleCase{"ChosenEmpty", "", ""}),
                         [](const ::testing::TestParamInfo<RoleCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace zy
