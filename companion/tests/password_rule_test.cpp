// The password rule against the table the interface's rule is tested with as well, so that the
// screen and the service accept exactly the same passwords.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "account_rules.h"
#include "common/json.h"

namespace companion {
namespace {

kelt::Json password_cases() {
  std::ifstream file(KELT_PASSWORD_CASES, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return kelt::Json::parse(text.str());
}

TEST(PasswordRule, AgreesWithTheSharedTable) {
  const kelt::Json cases = password_cases();
  ASSERT_TRUE(cases.is_array()) << KELT_PASSWORD_CASES;
  size_t accepted = 0;
  for (const auto& c : cases) {
    const auto password = c.at("password").get<std::string>();
    EXPECT_EQ(password_meets_rule(password), c.at("accepted").get<bool>())
        << '"' << password << "\" (" << c.value("why", "") << ")";
    accepted += c.at("accepted").get<bool>();
  }
  EXPECT_GT(accepted, 0u);
  EXPECT_LT(accepted, cases.size());
}

}  // namespace
}  // namespace companion
