#pragma once
#include <optional>

#include "../../support/env_override.h"
#include "../../support/temp_folder.h"

// The shared temporary folder, able to stand in for HOME until it is removed.
class ScratchDir : public kelt::test::TempFolder {
 public:
  ScratchDir() : kelt::test::TempFolder("kelt-models") {}
  void become_home() { home_.emplace("HOME", str()); }

 private:
  std::optional<kelt::test::EnvOverride> home_;
};
