// The sandbox, the confined writer and the tool installer, through the real service: commands
// run under bubblewrap in a fixture home whose only visible folder is the project.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "service_harness.h"

namespace companion::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Environment for the service about to start (it inherits ours); ours again afterwards.
class ScopedEnv {
 public:
  // Remembers what each name held before overwriting it. A name that was not set is saved as
  // nullopt, not as an empty string, so the destructor can tell "put the old text back" from
  // "remove it again".
  explicit ScopedEnv(const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  // Variables that were unset before are removed rather than set to "", because a program can tell
  // the two apart; the env case of the confinement test checks for such a leftover value.
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  // Old value by name; nullopt means the variable did not exist.
  std::map<std::string, std::optional<std::string>> saved_;
};

// Tries the real thing: a trivial command with all namespaces unshared. A missing bwrap makes the
// shell exit non-zero as well, so both "not installed" and "not permitted" come out as false and
// the tests are skipped instead of failing.
bool user_namespaces_work() {
  return std::system("bwrap --unshare-all --ro-bind / / -- /bin/true >/dev/null 2>&1") == 0;
}

// Writes a script and gives its owner read, write and execute rights. Without the execute bit the
// fakes placed on PATH by the toolchain tests could not be started.
void executable(const fs::path& file, const std::string& script) {
  kelt::test::write_file(file, script);
  fs::permissions(file, fs::perms::owner_all);
}

// Processes whose command line holds `word` as one argument.
std::vector<pid_t> processes_with(const std::string& word) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Process folders have purely numeric names; entries such as "self" or "meminfo" are passed
    // over, which also keeps stoi below from meeting text it cannot parse.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and this open. The stream then reads as empty, so the
    // process counts as not found.
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    // The kernel ends each argument with a NUL byte: "sleep\0" followed by "601\0" gives the words
    // "sleep" and "601". Whole arguments are compared, so a shell that carries "sleep 601 & ..."
    // as one single argument does not match "601".
    for (size_t end; (end = line.find('\0', start)) != std::string::npos; start = end + 1) {
      if (line.substr(start, end - start) == word) found.push_back(std::stoi(name));
    }
  }
  return found;
}

class Sandbox : public ::testing::Test {
 protected:
  // Lays out the fixture home: a private key and a .bashrc that must stay out of reach, and a
  // project that holds two links leading out of it. A skip here also keeps the test body from
  // running.
  void SetUp() override {
    if (!user_namespaces_work()) GTEST_SKIP() << "bubblewrap cannot create user namespaces on this machine";
    kelt::test::write_file(home / ".ssh/id_ed25519", "PRIVATE-KEY-MATERIAL");
    kelt::test::write_file(home / ".bashrc", "original bashrc\n");
    project = fs::path(home / "QuillfenCode" / "app");
    kelt::test::write_file(project / "main.py", "print('hola')\n");
    kelt::test::write_file(project / "check.sh", "test -f main.py && echo 'tests ok: 3 passed'\n");
    // "escape" points at a file outside the project and "home-link" at the whole home. Both links
    // lie inside the project, so a check of the path's text alone would let them through.
    fs::create_symlink(home / ".bashrc", project / "escape");
    fs::create_symlink(home.path(), project / "home-link");
  }

  // The service with HOME at the fixture home, so the default project root is its QuillfenCode.
  void start(std::vector<std::string> args = {}, std::map<std::string, std::string> env = {}) {
    // emplace leaves an entry the caller already gave, so a test can pass its own HOME.
    env.emplace("HOME", home.str());
    env.emplace("KELT_SANDBOX_TEST_SECRET", "service-environment-secret");
    // Has to live until the service has been constructed, since that is when the environment is
    // inherited. It ends with this function, and the test process gets its own variables back.
    ScopedEnv scoped(env);
    service = std::make_unique<Service>(data.path() / "data", std::move(args));
    // The first account of a fresh data folder. The install test depends on it being allowed to
    // install tools, while an account made after it is refused.
    token = service->sign_up("ceo@example.com");
  }

  // Sends the command as the signed-up account. HTTP status and the "success" field are separate
  // answers: a command that exits with 3 still gives status 200, with success false.
  Answer run(const std::string& command, const std::string& project_path, bool docker = false) {
    return service->post("/api/execute-sandbox", {{"command", command}, {"useDocker", docker}, {"projectPath", project_path}},
                         token);
  }

  // The folders are declared before the service, and members are destroyed in reverse order, so
  // the service is gone before its home and data are removed.
  kelt::test::TempFolder home{"kelt-sandbox-home"};
  kelt::test::TempFolder data{"kelt-sandbox-data"};
  fs::path project;
  std::unique_ptr<Service> service;
  std::string token;
};

TEST_F(Sandbox, RunsTheCommandInTheProjectAndReportsStatusAndOutput) {
  start();
  // The cases share one project and run in this order. check.sh passes while main.py exists, then
  // the fourth case deletes main.py and the same script must fail. The echo case expects text from
  // both stdout and stderr, and the pwd case expects the project at its real path inside the
  // sandbox.
  const struct {
    std::string command;
    bool success;
    std::vector<std::string> output_has;
  } cases[] = {
      {"true", true, {}},
      {"false", false, {}},
      {"sh ./check.sh", true, {"tests ok: 3 passed"}},
      {"rm main.py; sh ./check.sh", false, {}},
      {"echo to-out; echo to-err >&2; exit 3", false, {"to-out", "to-err"}},
      {"pwd; echo made > made.txt", true, {project.string()}},
  };
  for (const auto& c : cases) {
    auto answer = run(c.command, project.string());
    ASSERT_EQ(answer.status, 200) << c.command << ": " << answer.text;
    EXPECT_EQ(answer.body["success"], c.success) << c.command << ": " << answer.text;
    for (const auto& part : c.output_has) {
      EXPECT_NE(answer.body.value("output", "").find(part), std::string::npos) << c.command << ": " << answer.text;
    }
  }
  EXPECT_EQ(kelt::test::TempFolder::read(project / "made.txt"), "made\n") << "the project is writable";
  EXPECT_FALSE(fs::exists(project / "main.py")) << "the command's own changes stay";
  // The same request without a token is refused before it counts as a run.
  EXPECT_EQ(service->post("/api/execute-sandbox", {{"command", "true"}, {"projectPath", project.string()}}).status, 401);
}

TEST_F(Sandbox, SeesNeitherTheHomeNorTheNetworkNorTheServiceEnvironment) {
  // A real listener on loopback gives the sandboxed commands something to reach. The port is left
  // at 0 so the kernel picks a free one, which getsockname then reports. Nothing calls accept: the
  // kernel completes connections from the backlog by itself.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string port = std::to_string(ntohs(address.sin_port));
  // /dev/tcp is a feature of bash, not a real device, hence the explicit bash. CONNECTED is
  // printed only if the connection opened.
  const std::string tcp = "bash -c 'exec 3<>/dev/tcp/127.0.0.1/" + port + "' && echo CONNECTED";
  // The control: the same command has to succeed out here, otherwise its failure inside would say
  // nothing about the sandbox.
  ASSERT_EQ(std::system((tcp + " >/dev/null 2>&1").c_str()), 0) << "the listener answers outside the sandbox";
  start();

  // The file cases try the key by absolute path, through the link in the project and through ~. In
  // the last case env prints whatever the command inherited, and test exits with 1 when the
  // variable is empty or unset, so a hidden secret shows as a failed command.
  const struct {
    std::string command;
    std::string must_not_show;
  } cases[] = {
      {tcp, "CONNECTED"},
      {"curl -sS -m 5 http://127.0.0.1:" + port + "/ && echo FETCHED", "FETCHED"},
      {"cat " + (home / ".ssh/id_ed25519").string(), "PRIVATE-KEY-MATERIAL"},
      {"cat home-link/.ssh/id_ed25519", "PRIVATE-KEY-MATERIAL"},
      {"cat ~/.ssh/id_ed25519", "PRIVATE-KEY-MATERIAL"},
      {"env; test -n \"$KELT_SANDBOX_TEST_SECRET\"", "service-environment-secret"},
  };
  // Both halves matter: the command has to fail, and the forbidden text must be absent even from
  // the output of a failed command.
  for (const auto& c : cases) {
    auto answer = run(c.command, project.string());
    ASSERT_EQ(answer.status, 200) << c.command << ": " << answer.text;
    EXPECT_EQ(answer.body["success"], false) << c.command << ": " << answer.text;
    EXPECT_EQ(answer.body.value("output", "").find(c.must_not_show), std::string::npos) << c.command;
  }
  // The folders above the project exist inside only as empty stand-ins on the private /tmp.
  run("echo changed > " + (home / ".bashrc").string() + "; echo changed > home-link/.bashrc", project.string());
  // The status of the two writes is not checked, since they may succeed on files that exist only
  // inside. What counts is that the real .bashrc keeps its text.
  EXPECT_EQ(kelt::test::TempFolder::read(home / ".bashrc"), "original bashrc\n");
  ::close(listener);
}

TEST_F(Sandbox, KillsTheWholeTreeAtTheTimeLimit) {
  start({"--sandbox-seconds", "2"});
  const auto began = std::chrono::steady_clock::now();
  // Three sleepers that end in different ways: one in the background, one moved to its own session
  // by setsid, which a kill of the process group would miss, and one in the foreground that keeps
  // the command going past the limit. The unusual durations double as the words processes_with
  // looks for.
  auto answer = run("sleep 601 & setsid sleep 602 & sleep 603", project.string());
  const auto took = std::chrono::steady_clock::now() - began;
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(answer.body["success"], false);
  EXPECT_NE(answer.body.value("output", "").find("tiempo agotado"), std::string::npos) << answer.text;
  // Generous against the 2 s limit, yet far below the 601 s that waiting for a sleeper would take.
  EXPECT_LT(took, 15s);
  std::vector<pid_t> left;
  // Killed processes can stay visible for a moment, so the check repeats for about 5 s (50 looks,
  // 100 ms apart) before it counts them as survivors.
  for (int i = 0; i < 50; ++i) {
    // Starts afresh each round, so `left` ends up with the last look and not with a sum of all
    // looks.
    left.clear();
    for (const char* word : {"601", "602", "603"}) {
      const auto found = processes_with(word);
      left.insert(left.end(), found.begin(), found.end());
    }
    if (left.empty()) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(left.empty()) << left.size() << " sleep processes outlived the limit";
}

TEST_F(Sandbox, CutsOutputAtTheCapWithAMarker) {
  start({"--sandbox-output-bytes", "4096"});
  const auto began = std::chrono::steady_clock::now();
  // `yes` never ends by itself, so a quick answer means the service stopped it on reaching the cap
  // rather than waiting for an end.
  auto endless = run("yes kelt", project.string());
  EXPECT_LT(std::chrono::steady_clock::now() - began, 10s) << "an endless writer is stopped at the cap";
  ASSERT_EQ(endless.status, 200) << endless.text.substr(0, 300);
  const std::string output = endless.body["output"];
  EXPECT_EQ(output.substr(0, 10), "kelt\nkelt\n");
  const size_t marker = output.find("salida recortada");
  ASSERT_NE(marker, std::string::npos);
  // "kelt\n" is 5 bytes, so 819 full lines take 4095 bytes and byte 4096 is a lone "k". The last
  // whole "kelt" therefore starts at 818 * 5 = 4090. Searching backwards from the marker finds
  // that one.
  EXPECT_EQ(output.rfind("kelt", marker), 4090u) << "exactly the cap is kept";
  EXPECT_EQ(endless.body["success"], false);

  // Output below the cap comes back byte for byte: no marker and no added newline.
  auto small = run("printf 'abc'", project.string());
  EXPECT_EQ(small.body["output"], "abc");
  EXPECT_EQ(small.body["success"], true);
}

TEST_F(Sandbox, RefusesPathsOutsideTheProjectRoots) {
  start();
  const std::string outside = home.str() + "/.bashrc";
  // 403 means the path leads outside the roots once ".." and links are resolved, 400 that it lies
  // inside but cannot be written as a file, as with the project folder itself.
  const struct {
    std::string path;
    int status;
  } write_cases[] = {
      {"../../.bashrc", 403},
      {project.string() + "/../../.bashrc", 403},
      {outside, 403},
      {"/etc/kelt-sandbox-test", 403},
      {(project / "escape").string(), 403},
      {(project / "home-link/.bashrc").string(), 403},
      {(project / "home-link/QuillfenCode/../.bashrc").string(), 403},
      {project.string(), 400},
  };
  for (const auto& c : write_cases) {
    auto answer = service->post("/api/write-file", {{"path", c.path}, {"content", "pwned\n"}}, token);
    EXPECT_EQ(answer.status, c.status) << c.path << ": " << answer.text;
    EXPECT_FALSE(answer.body.value("error", "").empty()) << c.path;
  }
  // The status alone would not prove it: several of the cases name this very file by different
  // routes, so its content is checked as well.
  EXPECT_EQ(kelt::test::TempFolder::read(outside), "original bashrc\n");
  EXPECT_FALSE(fs::exists("/etc/kelt-sandbox-test"));

  // The same rule for the folder a command runs in. The project's parent folder is the root, so
  // "/../.." from the project climbs one step past it, to the home.
  const std::string folder_cases[] = {"../..", home.str(), "/", project.string() + "/../..",
                                      (project / "home-link").string()};
  for (const auto& path : folder_cases) {
    auto answer = run("echo ran > ran.txt", path);
    EXPECT_EQ(answer.status, 403) << path << ": " << answer.text;
    EXPECT_NE(answer.body.value("error", "").find("carpetas de proyecto permitidas"), std::string::npos) << path;
  }
  EXPECT_FALSE(fs::exists(home / "ran.txt"));
  // A folder that is missing but lies inside the root is a bad request, not a forbidden one.
  EXPECT_EQ(run("true", (project / "nothing-here").string()).status, 400);
}

TEST_F(Sandbox, WritesAtomicallyInsideTheRoots) {
  const fs::path extra = data / "second-root";
  fs::create_directories(extra);
  // Roots are joined with a colon. The test writes into both folders, so both are named.
  start({"--project-roots", extra.string() + ":" + (home / "QuillfenCode").string()});
  auto write = [&](const fs::path& path, const std::string& content) {
    return service->post("/api/write-file", {{"path", path.string()}, {"content", content}}, token);
  };

  const fs::path main_py = project / "main.py";
  ::chmod(main_py.c_str(), 0640);
  // Inode and mode are taken before the write to compare with afterwards. 0640 is set by hand so
  // that a new file left with some default mode would be noticed.
  struct stat before {};
  ::stat(main_py.c_str(), &before);
  auto replaced = write(main_py, "print('adiós')\n");
  ASSERT_EQ(replaced.status, 200) << replaced.text;
  EXPECT_EQ(kelt::test::TempFolder::read(main_py), "print('adiós')\n");
  struct stat after {};
  ::stat(main_py.c_str(), &after);
  // The new file exists beside the old one until the rename, so the two cannot share an inode
  // number. An unchanged number would mean the old file was opened and overwritten, and a reader
  // could then see half of it.
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a rename, never rewritten in place";
  // The mask drops the file type bits and leaves the permission, set-id and sticky bits.
  EXPECT_EQ(after.st_mode & 07777, 0640u) << "keeps its permissions";

  fs::create_symlink("main.py", project / "inner-link");
  ASSERT_EQ(write(project / "inner-link", "x = 1\n").status, 200);
  // A rename onto the link's own path would replace the link with a regular file, so the link has
  // to be followed first and its target replaced.
  EXPECT_TRUE(fs::is_symlink(project / "inner-link")) << "a link inside the project is kept";
  EXPECT_EQ(kelt::test::TempFolder::read(main_py), "x = 1\n");

  ASSERT_EQ(write(project / "src/deep/new.ts", "").status, 200) << "missing folders are made; empty content is fine";
  EXPECT_TRUE(fs::is_regular_file(project / "src/deep/new.ts"));
  ASSERT_EQ(write(extra / "notes.md", "# notas\n").status, 200) << "a root given on the command line";
  EXPECT_EQ(run("cat notes.md", extra.string()).body["output"], "# notas\n");

  // An exact comparison of the project's top level, so a leftover temporary file of whatever name
  // makes it fail.
  std::set<std::string> entries;
  for (const auto& entry : fs::directory_iterator(project)) entries.insert(entry.path().filename());
  EXPECT_EQ(entries, (std::set<std::string>{"check.sh", "escape", "home-link", "inner-link", "main.py", "src"}))
      << "no temporary file is left beside the written ones";
  EXPECT_EQ(service->post("/api/write-file", {{"path", main_py.string()}, {"content", 42}}, token).status, 400);
  EXPECT_EQ(service->post("/api/write-file", {{"path", main_py.string()}, {"content", "y"}}).status, 401);
  EXPECT_EQ(kelt::test::TempFolder::read(main_py), "x = 1\n") << "refused writes change nothing";
}

TEST_F(Sandbox, DockerRunsAnswerAClearErrorWhenDockerIsNotReachable) {
  // The error can be provoked only where no daemon answers; elsewhere the test is skipped.
  if (std::system("docker info >/dev/null 2>&1") == 0) GTEST_SKIP() << "a Docker daemon answers on this machine";
  start();
  auto answer = run("true", project.string(), true);
  EXPECT_EQ(answer.status, 503) << answer.text;
  EXPECT_TRUE(answer.body.value("error", "").starts_with("Docker no está disponible")) << answer.text;
}

// Cuts the first run of digits and dots out of what a command prints: "git version 2.43.0" gives
// "2.43.0". The command has to print a digit within the first 255 bytes, because without one
// substr throws. A number that runs to the end of the text is fine, as substr clamps the length.
std::string first_version(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[256] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
  ::pclose(pipe);
  const std::string text(buffer, n);
  const size_t start = text.find_first_of("0123456789");
  return text.substr(start, text.find_first_not_of("0123456789.", start) - start);
}

TEST_F(Sandbox, ToolchainStatusComesFromTheProgramsThemselves) {
  const fs::path bin = data.folder("bin");
  // The fake prints a warning on stderr and its version on stdout, so the status must find the
  // version although another line comes with it.
  executable(bin / "ollama", "#!/bin/sh\necho 'Warning: could not connect to a running Ollama instance' >&2\n"
                             "echo 'ollama version is 0.9.3'\n");
  // The file exists and can be executed but exits with 127, so looking for a file on PATH would
  // wrongly report node as installed.
  executable(bin / "node", "#!/bin/sh\nexit 127\n");
  // The fakes come first on PATH and the system folders after them, so git and docker are the
  // machine's own.
  start({}, {{"PATH", bin.string() + ":/usr/bin:/bin"}});
  auto answer = service->get("/api/toolchain/status", token);
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(answer.body["success"], true);
  const auto& tools = answer.body["toolchain"];
  EXPECT_EQ(tools["git"]["installed"], true);
  EXPECT_EQ(tools["git"]["version"], first_version("git --version"));
  // Compares the whole object, so an extra or missing field fails too.
  EXPECT_EQ(tools["ollama"], (Json{{"installed", true}, {"version", "0.9.3"}}));
  EXPECT_EQ(tools["node"], (Json{{"installed", false}, {"version", nullptr}})) << "a program that fails is not a tool";
  const bool docker_here = fs::exists("/usr/bin/docker") || fs::exists("/bin/docker");
  EXPECT_EQ(tools["docker"]["installed"], docker_here);
  EXPECT_EQ(service->get("/api/toolchain/status").status, 401);
}

TEST_F(Sandbox, InstallsOneToolAtATimeForTheAdministratorOnly) {
  const fs::path bin = data.folder("bin");
  // Both fakes append their arguments here, which lets the end of the test check the exact
  // commands and their order.
  const fs::path calls = data / "calls.log";
  // A gate: the fake apt-get keeps running until this file appears, so the first install is
  // certainly under way when the second is asked for. The fake gives up after about 30 s (300
  // rounds of 0.1 s), so a failed test does not leave it looping.
  const fs::path release = data / "release";
  // Stands in for the elevation program: it logs its arguments and then becomes the command it was
  // given, without gaining any rights.
  executable(bin / "pkexec", "#!/bin/sh\necho \"pkexec $*\" >> " + calls.string() + "\nexec \"$@\"\n");
  // With "install -y git" the third argument is the package, so the fake prints "Setting up git
  // (fake)", the line later looked for in the service's log.
  executable(bin / "apt-get", "#!/bin/sh\necho \"apt-get $* $DEBIAN_FRONTEND\" >> " + calls.string() +
                                  "\necho \"Setting up $3 (fake)\"\n"
                                  "i=0; while [ ! -e " + release.string() + " ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n");
  start({"--install-elevation", "pkexec"}, {{"PATH", bin.string() + ":" + std::getenv("PATH")}});
  const std::string user = service->sign_up("ana@example.com");
  auto install = [&](const std::string& tool, const std::string& as) {
    return service->post("/api/toolchain/install", {{"toolId", tool}}, as);
  };

  EXPECT_EQ(install("git", user).status, 403);
  // Answers while the fake apt-get is still waiting at the gate: an install is started by the
  // request, not finished by it.
  auto started = install("git", token);
  ASSERT_EQ(started.status, 200) << started.text;
  EXPECT_FALSE(started.body.value("message", "").empty());
  auto busy = install("node", token);
  EXPECT_EQ(busy.status, 409) << busy.text;
  EXPECT_NE(busy.body.value("error", "").find("git"), std::string::npos);
  // Refused with 400, not 409, although git is still being installed: whether a tool can be
  // installed here is settled before whether the installer is busy.
  auto ollama = install("ollama", token);
  EXPECT_EQ(ollama.status, 400);
  EXPECT_NE(ollama.body.value("error", "").find("https://ollama.com"), std::string::npos) << ollama.text;
  EXPECT_EQ(install("emacs", token).status, 400);

  kelt::test::write_file(release, "");
  // The install ends in the background, so the log is polled for up to about 10 s.
  for (int i = 0; i < 100 && service->log().find("install git: finished") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(service->log().find("install git: Setting up git (fake)"), std::string::npos) << service->log();
  EXPECT_NE(service->log().find("install git: finished"), std::string::npos);
  // Exactly one line from each fake: the refused requests for git, node, ollama and emacs started
  // nothing.
  EXPECT_EQ(kelt::test::TempFolder::read(calls),
            "pkexec env DEBIAN_FRONTEND=noninteractive apt-get install -y git\n"
            "apt-get install -y git noninteractive\n");
  // The gate file still exists, so this fake install does not wait.
  EXPECT_EQ(install("python", token).status, 200) << "free again once the first one ended";
}

}  // namespace
}  // namespace companion::testing
