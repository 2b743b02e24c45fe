/*
 * Adapts the shared test folder to plain strings, so paths can be joined into expected error
 * texts. Its write, folder and link hide the base methods, forward to them and convert the
 * returned path.
 */
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../../support/temp_folder.h"

// The shared folder with the string paths this suite's tests compare against.
class TempFolder : public kelt::test::TempFolder {
 public:
  TempFolder() : kelt::test::TempFolder("kelt_files") {}
  // Only builds the name and creates nothing; an embedded NUL survives.
  std::string operator/(const std::string& relative) const { return root() + "/" + relative; }
  std::string write(const std::string& relative, const std::string& content) const {
    return kelt::test::TempFolder::write(relative, content).string();
  }
  std::string folder(const std::string& relative) const { return kelt::test::TempFolder::folder(relative).string(); }
  std::string link(const std::string& target, const std::string& relative) const {
    return kelt::test::TempFolder::link(target, relative).string();
  }
};
