// The one spawning module: what every child gets (streams, descriptors, signals, environment,
// group or session), time limits, detached starts and the system's errors when a start fails.
#include "process/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>

#include "process/captured_run.h"
#include "process/launch.h"
#include "support/env_override.h"
#include "support/temp_folder.h"

namespace kelt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test::EnvOverride;
using test::TempFolder;

// The fields of /proc/<pid>/stat after the command name: state, ppid, pgrp, session, ...
std::optional<std::vector<std::string>> stat_fields(pid_t pid) {
  const std::string text = TempFolder::read("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself contain spaces or parentheses, so only
  // the last ")" marks its end. In "7 (a) b) S 1" the fields start at "S".
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // Skips the parenthesis and the space after it, which makes the state field 0 and the parent pid
  // field 1.
  std::istringstream in(text.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// Gone, or a zombie that is no longer ours to worry about: in either case it runs no more.
bool has_ended(pid_t pid) {
  const auto fields = stat_fields(pid);
  return !fields || fields->empty() || (*fields)[0] == "Z";
}

// Stricter than has_ended: a zombie keeps its /proc entry until its parent collects it, so this
// turns true only after the process has been reaped.
bool is_gone(pid_t pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

// Polls every 10 ms. The condition is tested before the clock, so it runs at least once even with
// a zero limit, and an overrun is noticed only after another failed test.
template <class Condition>
bool within(std::chrono::milliseconds limit, Condition condition) {
  const auto until = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Counts the children of this process that have exited but were not collected, by scanning every
// process in /proc.
int zombie_children() {
  int zombies = 0;
  const std::string me = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // /proc also holds entries that are not processes; only names made of digits are pids.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto fields = stat_fields(std::stoi(name));
    // A process may vanish between the listing and this read, so its fields can be absent.
    if (fields && fields->size() > 1 && (*fields)[0] == "Z" && (*fields)[1] == me) ++zombies;
  }
  return zombies;
}

class Spawn : public ::testing::Test {
 protected:

  // Runs a script with its output captured. A failed start marks the test as failed but still
  // returns an empty run, so callers can go on without a check of their own.
  CapturedRun shell(const std::string& script, SpawnOptions options = {}) {
    auto run = run_captured({"sh", "-c", script}, std::move(options));
    EXPECT_TRUE(run.has_value()) << (run ? "" : run.error().text());
    return run ? *run : CapturedRun{};
  }

  TempFolder temp_{"kelt-spawn"};
  // Declared after temp_ because members are initialized in that order and this one needs the
  // folder to exist. It is canonical so that it equals what pwd prints in a child.
  const fs::path folder_ = fs::canonical(temp_.path());
};

// --- time limits ---------------------------------------------------------------------------

TEST_F(Spawn, TimeLimitKillsTheChildAndEverythingInItsGroup) {
  SpawnOptions options;
  options.grouping = Grouping::NewProcessGroup;
  options.time_limit = 300ms;
  const auto started = Clock::now();
  // The background sleep holds the output pipe too: the run ends only once it is gone as well.
  const CapturedRun run = shell("sleep 30 & echo $!; wait", options);
  const auto took = Clock::now() - started;
  EXPECT_TRUE(run.status.timed_out);
  EXPECT_EQ(run.status.signal, SIGKILL);
  // A process ended by a signal has no exit code, so the field stays empty instead of holding 0.
  EXPECT_EQ(run.status.code, std::nullopt);
  EXPECT_FALSE(run.status.succeeded());
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 10s);
  // The script printed the pid of its background sleep; stoi stops at the newline after it.
  const pid_t grandchild = std::stoi(run.stdout_bytes);
  // The orphaned sleep is collected by another process at a time we do not control, so the test
  // polls and accepts a zombie as ended.
  EXPECT_TRUE(within(5s, [&] { return has_ended(grandchild); })) << "the shell's own child was killed too";
}

TEST_F(Spawn, TimeLimitAlsoHoldsForAChildWithoutPipes) {
  SpawnOptions options;
  options.grouping = Grouping::NewSession;
  options.time_limit = 200ms;
  auto child = spawn_process({"sleep", "30"}, options);
  ASSERT_TRUE(child.has_value()) << child.error().text();
  // The clock starts after the spawn, so only an upper bound is checked; the wait may measure
  // slightly less than 200 ms.
  const auto started = Clock::now();
  const ExitStatus status = child->wait();
  EXPECT_LT(Clock::now() - started, 10s);
  EXPECT_TRUE(status.timed_out);
  EXPECT_EQ(status.signal, SIGKILL);
  EXPECT_EQ(child->wait().signal, SIGKILL) << "a second wait answers the same";
}

TEST_F(Spawn, AChildWithinItsTimeLimitEndsAsItWould) {
  SpawnOptions options;
  options.grouping = Grouping::NewProcessGroup;
  // Far longer than the script needs, so a normal exit must come through with its code and no
  // trace of the limit.
  options.time_limit = 20s;
  const CapturedRun run = shell("echo fin; exit 7", options);
  EXPECT_FALSE(run.status.timed_out);
  EXPECT_EQ(run.status.code, 7);
  EXPECT_EQ(run.status.signal, std::nullopt);
  EXPECT_EQ(run.stdout_bytes, "fin\n");
}

TEST_F(Spawn, KillFromAnotherThreadEndsTheGroupWhileDraining) {
  SpawnOptions options;
  options.grouping = Grouping::NewProcessGroup;
  // Both sleeps inherit this pipe. Draining ends only when the last writer is gone, so killing the
  // shell alone would leave it blocked for 30 seconds.
  options.stdout_stream = StdStream::Pipe;
  auto child = spawn_process({"sh", "-c", "sleep 30 & sleep 30"}, options);
  ASSERT_TRUE(child.has_value()) << child.error().text();
  std::thread killer([&] {
    std::this_thread::sleep_for(100ms);
    child->kill();
  });
  // Blocks until the other thread's kill closes the pipe; 0 means that the reading itself met no
  // error.
  EXPECT_EQ(child->drain([](OutputStream, std::string_view) {}), 0);
  const ExitStatus status = child->wait();
  // The thread refers to child, so it has to finish before child goes out of scope.
  killer.join();
  EXPECT_EQ(status.signal, SIGKILL);
  // A kill on request is told apart from one made by the time limit, although both end in SIGKILL.
  EXPECT_FALSE(status.timed_out);
  child->kill();  // after the end: nothing happens, the pid may already be someone else's
}

TEST_F(Spawn, DroppingAChildNobodyWaitedForKillsAndReapsIt) {
  pid_t pid = -1;
  {
    // The inner scope destroys the child without a wait. The check after it does not poll, so the
    // destructor itself must both kill the process and collect its exit.
    SpawnOptions options;
    options.grouping = Grouping::NewProcessGroup;
    auto child = spawn_process({"sleep", "30"}, options);
    ASSERT_TRUE(child.has_value()) << child.error().text();
    pid = child->pid();
  }
  EXPECT_TRUE(is_gone(pid));
}

// --- what every child gets -----------------------------------------------------------------

TEST_F(Spawn, NoDescriptorOfOursLeaksIntoTheChild) {
  // Descriptors opened without close-on-exec, as a library or another thread might.
  const int leaked_file = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(leaked_file, 0);
  // dup2 leaves close-on-exec off on the copy. The high number catches a child that closes only
  // the first few descriptors.
  ASSERT_EQ(::dup2(leaked_file, 200), 200);
  int leaked_pipe[2];
  ASSERT_EQ(::pipe(leaked_pipe), 0);

  const CapturedRun run = shell("ls -l /proc/self/fd");
  ::close(leaked_file);
  ::close(200);
  ::close(leaked_pipe[0]);
  ::close(leaked_pipe[1]);

  // Maps each descriptor open in the child to its target, as read from the listing.
  std::map<int, std::string> open_fds;
  std::istringstream lines(run.stdout_bytes);
  for (std::string line; std::getline(lines, line);) {
    const auto arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    // The number is the last word before the arrow. In "... 00:00 0 -> /dev/null" the search
    // backwards stops at the space before the 0, which gives descriptor 0 with the target
    // /dev/null.
    const auto name_at = line.rfind(' ', arrow - 1) + 1;
    open_fds[std::stoi(line.substr(name_at, arrow - name_at))] = line.substr(arrow + 4);
  }
  ASSERT_GE(open_fds.size(), 3u) << run.stdout_bytes;
  // No stdin was asked for, so the child reads from /dev/null and cannot take input meant for the
  // test process.
  EXPECT_EQ(open_fds[0], "/dev/null");
  EXPECT_TRUE(open_fds[1].starts_with("pipe:")) << open_fds[1];
  EXPECT_TRUE(open_fds[2].starts_with("pipe:")) << open_fds[2];
  for (const auto& [fd, target] : open_fds) {
    if (fd <= 2) continue;
    // ls's own handle on the folder it lists is the only other one.
    EXPECT_TRUE(target.starts_with("/proc/") && target.ends_with("/fd")) << fd << " -> " << target;
  }
}

TEST_F(Spawn, TheChildStartsWithAnEmptySignalMaskAndSigpipeAtItsDefault) {
  // Blocked signals and ignored signals both survive exec, so the test sets up one of each kind
  // here and expects the child to have neither.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigaddset(&blocked, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
  struct sigaction ignore {}, old_pipe {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old_pipe);

  const CapturedRun run = shell("grep -E '^Sig(Blk|Ign):' /proc/self/status");

  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // The process's own signal state has been put back by now, so a failing assertion below cannot
  // leave it changed for later tests.
  std::istringstream lines(run.stdout_bytes);
  std::map<std::string, unsigned long long> masks;
  // Each line is a name and a hexadecimal mask, in which signal n owns bit n - 1. SIGPIPE is 13 on
  // Linux, so its bit is 0x1000.
  for (std::string name, hex; lines >> name >> hex;) masks[name] = std::stoull(hex, nullptr, 16);
  ASSERT_EQ(masks.size(), 2u) << run.stdout_bytes;
  EXPECT_EQ(masks["SigBlk:"], 0u);
  EXPECT_EQ(masks["SigIgn:"] & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE is not ignored in the child";
}

TEST_F(Spawn, EnvironmentOverridesAddAndReplaceOursForTheChildOnly) {
  EnvOverride kept("KELT_SPAWN_KEPT", "sí");
  EnvOverride replaced("KELT_SPAWN_REPLACED", "viejo");
  SpawnOptions options;
  options.env = {{"KELT_SPAWN_REPLACED", "nuevo"}, {"KELT_SPAWN_ADDED", "con  espacios"}};
  const CapturedRun run = shell("env", options);

  // A multimap keeps repeated names. If the child received both the old and the new value of a
  // variable, a plain map would hide it.
  std::multimap<std::string, std::string> seen;
  std::istringstream lines(run.stdout_bytes);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos && line.starts_with("KELT_SPAWN_"))
      seen.emplace(line.substr(0, eq), line.substr(eq + 1));
  }
  const std::multimap<std::string, std::string> expected = {
      {"KELT_SPAWN_ADDED", "con  espacios"}, {"KELT_SPAWN_KEPT", "sí"}, {"KELT_SPAWN_REPLACED", "nuevo"}};
  EXPECT_EQ(seen, expected) << run.stdout_bytes;
  // The overrides must not pass through the environment of this process, where other threads and
  // later children would see them.
  EXPECT_STREQ(std::getenv("KELT_SPAWN_REPLACED"), "viejo");
  EXPECT_EQ(std::getenv("KELT_SPAWN_ADDED"), nullptr);
}

TEST_F(Spawn, EnvironmentMergeKeepsOrderAndPutsOverridesLast) {
  EnvOverride a("KELT_MERGE_A", "1");
  EnvOverride b("KELT_MERGE_B", "2");
  const auto env = environment_with({{"KELT_MERGE_A", "x"}, {"KELT_MERGE_C", "y"}});
  std::vector<std::string> ours;
  for (const auto& entry : env)
    if (entry.starts_with("KELT_MERGE_")) ours.push_back(entry);
  // A=1 is dropped from its old place rather than edited there, so B=2 comes first, followed by
  // the overrides in the order given.
  EXPECT_EQ(ours, (std::vector<std::string>{"KELT_MERGE_B=2", "KELT_MERGE_A=x", "KELT_MERGE_C=y"}));
}

TEST_F(Spawn, WorkingFolderAndStandardInput) {
  SpawnOptions options;
  options.cwd = folder_;
  options.stdin_stream = StdStream::Pipe;
  options.stdout_stream = StdStream::Pipe;
  auto child = spawn_process({"sh", "-c", "pwd; cat"}, options);
  ASSERT_TRUE(child.has_value()) << child.error().text();
  ASSERT_GE(child->stdin_fd(), 0);
  // The five bytes fit in the pipe's buffer, so this write cannot block even if the shell has not
  // started reading.
  ASSERT_EQ(::write(child->stdin_fd(), "hola\n", 5), 5);
  // cat ends only at end of input. Without this close the drain below would never return.
  child->close_stdin();
  std::string out;
  child->drain([&](OutputStream stream, std::string_view bytes) {
    // Only stdout was made a pipe, so no bytes may arrive under the other stream.
    EXPECT_EQ(stream, OutputStream::Stdout);
    out.append(bytes);
  });
  EXPECT_EQ(child->wait().code, 0);
  EXPECT_EQ(out, folder_.string() + "\nhola\n");
}

TEST_F(Spawn, GroupOrSessionAsAsked) {
  // Has the shell report its own ids. Splitting the line on spaces works here because its command
  // name contains none.
  const auto ids = [&](Grouping grouping) {
    SpawnOptions options;
    options.grouping = grouping;
    // pid, process group and session of the shell itself
    const CapturedRun run =
        shell("read pid comm state ppid pgrp sid rest < /proc/$$/stat; echo $pid $pgrp $sid", options);
    std::istringstream in(run.stdout_bytes);
    pid_t pid = 0, group = 0, session = 0;
    in >> pid >> group >> session;
    return std::tuple{pid, group, session};
  };
  {
    const auto [pid, group, session] = ids(Grouping::Inherit);
    // The child shares both its group and its session with the test process.
    EXPECT_EQ(group, ::getpgrp());
    EXPECT_EQ(session, ::getsid(0));
  }
  {
    const auto [pid, group, session] = ids(Grouping::NewProcessGroup);
    // The leader of a process group has a pid equal to the group id. The session stays ours.
    EXPECT_EQ(group, pid);
    EXPECT_EQ(session, ::getsid(0));
  }
  {
    const auto [pid, group, session] = ids(Grouping::NewSession);
    // A new session brings a new group with it, so all three ids are the same.
    EXPECT_EQ(group, pid);
    EXPECT_EQ(session, pid);
  }
}

// --- starts that fail ----------------------------------------------------------------------

TEST_F(Spawn, AFailedStartReportsTheSystemsError) {
  // A valid script without execute permission: it is found, but may not be run.
  const fs::path plain = folder_ / "plain";
  std::ofstream(plain) << "#!/bin/sh\necho never\n";
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
  // Executable, but neither a binary nor a script with an interpreter line. The expected error
  // shows that it is not handed to a shell as a fallback.
  const fs::path garbage = folder_ / "garbage";
  std::ofstream(garbage) << std::string("\x01\x02\x03\x04", 4);
  fs::permissions(garbage, fs::perms::owner_all);

  // Returns the text of the expected failure. A start that succeeds yields a placeholder, which
  // then fails the comparison as well.
  const auto error_of = [](std::vector<std::string> argv, std::string cwd = "") {
    SpawnOptions options;
    options.cwd = std::move(cwd);
    options.stdout_stream = StdStream::Pipe;
    auto child = spawn_process(argv, options);
    EXPECT_FALSE(child.has_value());
    if (child) return std::string("<started>");
    // Tells a failure to start the program from one that came earlier, while its pipes were being
    // made.
    EXPECT_FALSE(child.error().making_pipes);
    return child.error().text();
  };
  EXPECT_EQ(error_of({"kelt-no-such-program"}), "No such file or directory");
  EXPECT_EQ(error_of({(folder_ / "missing").string()}), "No such file or directory");
  EXPECT_EQ(error_of({plain.string()}), "Permission denied");
  EXPECT_EQ(error_of({garbage.string()}), "Exec format error");
  EXPECT_EQ(error_of({"true"}, (folder_ / "missing").string()), "No such file or directory");
  EXPECT_EQ(error_of({"true"}, plain.string()), "Not a directory");
  // Without arguments there is no program to name.
  EXPECT_EQ(error_of({}), "Invalid argument");
  // A C string would end at the NUL, so the child would silently get "a" instead of the argument
  // given.
  EXPECT_EQ(error_of({"echo", std::string("a\0b", 3)}), "Invalid argument");
  {
    EnvOverride no_path("PATH", (folder_ / "missing").string());
    EXPECT_EQ(error_of({"sh", "-c", "true"}), "No such file or directory") << "the lookup uses our PATH";
  }
  EXPECT_TRUE(within(5s, [] { return zombie_children() == 0; })) << "failed starts leave nothing behind";

  const auto quiet = run_quietly({"kelt-no-such-program"});
  ASSERT_FALSE(quiet.has_value());
  EXPECT_EQ(quiet.error().text(), "No such file or directory");
  const auto detached = start_detached({(folder_ / "missing").string()});
  ASSERT_FALSE(detached.has_value());
  EXPECT_EQ(detached.error().text(), "No such file or directory");
}

TEST_F(Spawn, TheLookupUsesOurPathNotTheOverriddenOne) {
  SpawnOptions options;
  // The overridden PATH leads nowhere, yet sh must still be found. The script uses only the
  // shell's printf, so it needs no lookup of its own.
  options.env = {{"PATH", (folder_ / "missing").string()}};
  const CapturedRun run = shell("printf %s \"$PATH\"", options);
  EXPECT_EQ(run.stdout_bytes, (folder_ / "missing").string());
}

// --- quiet runs and detached starts --------------------------------------------------------

TEST_F(Spawn, AQuietRunWaitsAndTellsHowItEnded) {
  const auto ended = run_quietly({"sh", "-c", "echo out; echo err >&2; exit 5"});
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->code, 5);
  const auto killed = run_quietly({"sh", "-c", "kill -TERM $$"});
  ASSERT_TRUE(killed.has_value());
  // As with captured runs, the code and the signal exclude each other.
  EXPECT_EQ(killed->code, std::nullopt);
  EXPECT_EQ(killed->signal, SIGTERM);
}

TEST_F(Spawn, ADetachedChildRunsInASessionOfItsOwnAndIsReaped) {
  // The script gets these paths as $0 and $1. It polls for "go" up to 500 times at 0.02 s, about
  // ten seconds, and then records "go" or "stuck". It writes to a ".part" file and renames it, so
  // the record appears only when complete.
  const fs::path go = folder_ / "go", record = folder_ / "record";
  // The child goes on only once the start has returned: a start that waited would never see "go".
  const auto started = start_detached(
      {"sh", "-c",
       "read pid comm state ppid pgrp sid rest < /proc/$$/stat; n=0; "
       "while [ ! -e \"$0\" ] && [ $n -lt 500 ]; do sleep 0.02; n=$((n+1)); done; "
       "if [ -e \"$0\" ]; then went=go; else went=stuck; fi; "
       "printf '%s %s %s %s %s\\n' \"$went\" \"$pid\" \"$sid\" \"$KELT_DETACHED\" "
       "\"$(readlink /proc/$$/fd/1)\" > \"$1.part\"; "
       "mv \"$1.part\" \"$1\"",
       go.string(), record.string()},
      {{"KELT_DETACHED", "sí"}});
  ASSERT_TRUE(started.has_value()) << started.error().text();
  std::ofstream(go) << "";
  // Longer than the script's own ten seconds, so that a stuck start is reported by its record and
  // not by this timeout.
  ASSERT_TRUE(within(20s, [&] { return fs::exists(record); }));
  std::istringstream in(TempFolder::read(record));
  pid_t pid = 0, session = 0;
  std::string went, env, out;
  in >> went >> pid >> session >> env >> out;
  EXPECT_EQ(went, "go") << "the start does not wait for the program";
  // The leader of a session has a pid equal to the session id.
  EXPECT_EQ(session, pid);
  EXPECT_NE(session, ::getsid(0));
  EXPECT_EQ(env, "sí");
  EXPECT_EQ(out, "/dev/null");
  EXPECT_TRUE(within(10s, [&] { return is_gone(pid); })) << "its exit was collected: no zombie of ours";
}

TEST_F(Spawn, ADetachedChildOutlivesItsLauncherAndTheLaunchersGroup) {
  const fs::path record = folder_ / "alive";
  int ready[2];
  // Close-on-exec keeps the detached program from holding the write end, which would delay end of
  // file if the launcher died without answering.
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  const pid_t launcher = ::fork();
  ASSERT_GE(launcher, 0);
  // The launcher moves into a group of its own, so killing that group spares the test process.
  // After answering it pauses, so it is still alive when the signal comes.
  if (launcher == 0) {
    ::setpgid(0, 0);
    const auto started = start_detached({"sh", "-c", "sleep 0.5; echo alive > \"$0\"", record.string()});
    const char answer = started ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char answer = 0;
  // Blocks until the start has returned in the launcher. If the launcher dies first, the read
  // gives 0 and the assertion fails.
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(answer, 'y');
  ::kill(-launcher, SIGKILL);  // the launcher and its whole group, as a closed terminal would
  int status = 0;
  ASSERT_EQ(::waitpid(launcher, &status, 0), launcher);
  EXPECT_TRUE(WIFSIGNALED(status));
  // The program sleeps for half a second before writing, so it is normally still running when the
  // group is killed. The file can appear only if it survived.
  EXPECT_TRUE(within(10s, [&] { return TempFolder::read(record) == "alive\n"; }));
}

}  // namespace
}  // namespace kelt
