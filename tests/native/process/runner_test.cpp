/*
 * Runs real shell and git commands in a temporary folder and checks how their endings are turned
 * into results. A shell run answers its standard output as a JSON string, or an error text when it
 * fails. A git run answers an object with its exit code and both outputs even when git itself
 * reports failure; an error is kept for an empty path or a process that could not be started.
 */
#include "process/runner.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "support/env_override.h"

namespace {

using kelt::Json;
namespace fs = std::filesystem;

// The placeholder makes an unexpected success show up as a readable mismatch, without asking a
// successful result for its error.
std::string error_of(const kelt::Result& r) { return r ? "<success>" : r.error(); }

using ScopedEnv = kelt::test::EnvOverride;

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
    std::string pattern = ::testing::TempDir() + "kelt_process_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Symbolic links are resolved because the tests compare this path with what pwd prints.
    folder_ = fs::canonical(pattern);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string folder_;
};

struct ShellCase {
  const char* name;
  // A std::string rather than a C string, so that a row can carry a NUL byte inside its command.
  std::string command;
  bool ok;
  std::string text;  // standard output, or the error
};

class ShellCommand : public Runner, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(ShellCommand, AnswersAsTheTableSays) {
  const auto& c = GetParam();
  const auto result = kelt::run_shell_command(c.command, folder_);
  if (c.ok) {
    EXPECT_EQ(result, Json(c.text)) << error_of(result);
  } else {
    EXPECT_EQ(error_of(result), c.text);
  }
}

// On failure the text is a fixed first line plus standard error: the exit status and standard
// output do not appear in it, and an exit and a signal read alike. Only a truly empty command is
// refused, while three spaces run and print nothing. The byte 0377 is not valid UTF-8 and comes
// back as the three bytes EF BF BD, the replacement character.
INSTANTIATE_TEST_SUITE_P(
    Table, ShellCommand,
    ::testing::Values(
        ShellCase{"echo", "echo hi", true, "hi\n"},
        ShellCase{"exit_status", "exit 3", false, "Comando falló con salida:\n"},
        ShellCase{"both_outputs", "echo out; echo err >&2", true, "out\n"},
        ShellCase{"failure_keeps_stderr_only", "echo out; echo oops >&2; exit 1", false,
                  "Comando falló con salida:\noops\n"},
        ShellCase{"killed_by_signal", "echo bye >&2; kill -9 $$", false, "Comando falló con salida:\nbye\n"},
        ShellCase{"stdin_at_end", "cat; read line; echo \"[$line]\"", true, "[]\n"},
        ShellCase{"empty", "", false, "Comando vacío"},
        ShellCase{"only_spaces_run", "   ", true, ""},
        ShellCase{"pipes_and_quotes", "printf 'b c\\na\\n' | sort && echo 'x  y'", true, "a\nb c\nx  y\n"},
        ShellCase{"invalid_utf8_output", "printf 'a\\377b'", true, "a\xEF\xBF\xBD" "b"},
        ShellCase{"invalid_utf8_error", "printf '\\377' >&2; false", false,
                  "Comando falló con salida:\n\xEF\xBF\xBD"},
        // A full stderr pipe must not stall the run while stdout is being read, nor the reverse.
        ShellCase{"large_outputs_together",
                  "head -c 3000000 /dev/zero | tr '\\0' e >&2 & head -c 3000000 /dev/zero | tr '\\0' o | wc -c; wait",
                  true, "3000000\n"},
        ShellCase{"nul_byte_rejected", std::string("echo a\0; echo b", 15), false,
                  "Error ejecutando comando: Invalid argument"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Runner, ShellRunsInTheGivenFolderOrOurs) {
  EXPECT_EQ(kelt::run_shell_command("pwd", folder_), Json(folder_ + "\n"));
  // An empty folder means the current folder of the test process.
  EXPECT_EQ(kelt::run_shell_command("pwd", ""), Json(fs::current_path().string() + "\n"));
}

TEST_F(Runner, ShellKeepsOurEnvironment) {
  ScopedEnv probe("KELT_PROBE", "valor con espacios");
  EXPECT_EQ(kelt::run_shell_command("printf %s \"$KELT_PROBE\"", folder_), Json("valor con espacios"));
}

TEST_F(Runner, ShellStartFailures) {
  std::ofstream(folder_ + "/file") << "x";
  const struct {
    std::string cwd, error;
  } cases[] = {
      {folder_ + "/missing", "Error ejecutando comando: No such file or directory"},
      {folder_ + "/file", "Error ejecutando comando: Not a directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(kelt::run_shell_command("echo never", c.cwd)), c.error) << c.cwd;
  // This changes the PATH of the test process, so the shell itself cannot be found and the command
  // is never reached.
  ScopedEnv no_shell("PATH", (folder_ + "/missing").c_str());
  EXPECT_EQ(error_of(kelt::run_shell_command("echo never", folder_)),
            "Error ejecutando comando: No such file or directory");
}

TEST_F(Runner, GitOutsideARepository) {
  // Git looks for a repository in the parent folders too. The ceiling stops that search, so a
  // repository that happens to surround the temporary folder cannot change the outcome.
  ScopedEnv ceiling("GIT_CEILING_DIRECTORIES", fs::path(folder_).parent_path().c_str());
  const auto result = kelt::run_git_command(folder_, {"status", "-s"});
  ASSERT_TRUE(result) << result.error();
  std::vector<std::string> keys;
  for (const auto& [key, value] : result->items()) keys.push_back(key);
  // The order of the keys is part of the expectation, not just their presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"success", "stdout", "stderr", "code"}));
  EXPECT_EQ((*result)["success"], false);
  // 128 is git's exit status for a fatal error. The run still counts as a result because git did
  // start.
  EXPECT_EQ((*result)["code"], 128);
  EXPECT_EQ((*result)["stdout"], "");
  EXPECT_NE((*result)["stderr"].get<std::string>().find("not a git repository"), std::string::npos);
}

TEST_F(Runner, GitArgumentsPassAsTheyAreWithoutAShell) {
  const auto git = [&](std::vector<std::string> args) {
    // The identity is passed on each command line, since a commit needs one and the machine may
    // have none configured.
    std::vector<std::string> all{"-c", "user.name=Kelt Test", "-c", "user.email=test@kelt.invalid"};
    all.insert(all.end(), args.begin(), args.end());
    const auto result = kelt::run_git_command(folder_, all);
    EXPECT_TRUE(result) << error_of(result);
    return result ? *result : Json();
  };
  EXPECT_EQ(git({"init", "-q"})["code"], 0);
  // A shell would squeeze the double space, split at the semicolon, run the substitution and drop
  // the quotes. The log has to give back the text unchanged.
  const std::string message = "primer  cambio; $(echo no) 'sin shell'";
  const Json commit = git({"commit", "-q", "--allow-empty", "-m", message});
  EXPECT_EQ(commit["success"], true);
  EXPECT_EQ(commit["code"], 0);
  const Json log = git({"log", "-1", "--format=%s"});
  EXPECT_EQ(log["stdout"], message + "\n");
  EXPECT_EQ(log["stderr"], "");
}

TEST_F(Runner, GitEndedByASignalHasCodeMinusOne) {
  // An alias that starts with "!" is run by a shell whose parent is git, so $PPID makes git kill
  // itself. No exit status exists then, and -1 stands in for it.
  const auto result = kelt::run_git_command(folder_, {"-c", "alias.crash=!kill -9 $PPID", "crash"});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ((*result)["success"], false);
  EXPECT_EQ((*result)["code"], -1);
}

TEST_F(Runner, GitErrorTexts) {
  std::ofstream(folder_ + "/file") << "x";
  // Unlike the shell runner, git does not take an empty folder to mean the current one.
  EXPECT_EQ(error_of(kelt::run_git_command("", {"status"})), "Ruta vacía");
  EXPECT_EQ(error_of(kelt::run_git_command(folder_ + "/missing", {"status"})),
            "Error ejecutando git: No such file or directory");
  EXPECT_EQ(error_of(kelt::run_git_command(folder_ + "/file", {"status"})), "Error ejecutando git: Not a directory");
  ScopedEnv no_git("PATH", (folder_ + "/missing").c_str());
  EXPECT_EQ(error_of(kelt::run_git_command(folder_, {"status"})), "Error ejecutando git: No such file or directory");
}

}  // namespace
