/*
 * Starts the service or runs its migrate-to command. main blocks the stop signals, sets the umask
 * and parses the options, then hands over to run or migrate_to. run sets up secrets, folders, keys
 * and the database before the parts that use them, binds the port and serves until a signal thread
 * stops the server; the background parts are then stopped one by one. migrate_to copies the data
 * folder's database into another and compares row counts. The exit code is 0 for success, 1 for a
 * failure and 2 for wrong usage.
 */
#include <curl/curl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "account_support.h"
#include "admin/request_counts.h"
#include "ai/fact_extraction.h"
#include "attempt_limiter.h"
#include "code_key.h"
#include "database.h"
#include "storage/postgres_engine.h"
#include "log.h"
#include "mailer.h"
#include "migrate_to.h"
#include "migrations.h"
#include "options.h"
#include "scheduler/scheduler.h"
#include "secrets.h"
#include "server.h"
#include "settings_vault.h"

namespace {

using namespace companion;

// A folder that already exists is no error, so this can run at each start.
kelt::Expected<void> make_dir(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return kelt::fail("cannot create " + dir.string() + ": " + error.message());
  return {};
}

bool is_loopback(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1" || host.starts_with("127.");
}

int run(const Options& options) {
  // Comes ahead of the key files, whose creation draws random bytes.
  if (auto ready = init_secrets(); !ready) {
    std::cerr << "kelt-companion: " << ready.error() << "\n";
    return 1;
  }
  // libcurl's global set-up belongs before other threads exist, and the Mailer below starts one.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const auto outbox = options.data_dir / "outbox";
  for (const auto& dir : {options.data_dir, outbox}) {
    if (auto made = make_dir(dir); !made) {
      std::cerr << "kelt-companion: " << made.error() << "\n";
      return 1;
    }
  }
  // Both keys are loaded before the database is opened, so a damaged key file ends the start with
  // the database untouched.
  auto code_key = CodeKey::load_or_create(options.code_key_file);
  if (!code_key) {
    std::cerr << "kelt-companion: " << code_key.error() << "\n";
    return 1;
  }
  auto settings_vault = SettingsVault::load_or_create(options.settings_key_file);
  if (!settings_vault) {
    std::cerr << "kelt-companion: " << settings_vault.error() << "\n";
    return 1;
  }
  // A URL selects PostgreSQL. Otherwise the file in the data folder is opened, the only case where
  // the synchronous option applies.
  auto db = options.database_url.empty()
                ? Database::open(options.data_dir / "companion.db", options.synchronous)
                : Database::open(std::make_unique<PostgresEngine>(options.database_url));
  if (!db) {
    std::cerr << "kelt-companion: " << db.error() << "\n";
    return 1;
  }
  Mailer mailer(options.mail, outbox);
  // The option is in KiB: 65536 becomes 67108864 bytes. hardware_concurrency may return 0 when the
  // number is unknown, so the last argument is raised to at least 1.
  PasswordHasher hasher(options.hash_ops, options.hash_mem_kib * 1024,
                        std::max<std::ptrdiff_t>(1, std::thread::hardware_concurrency()));
  ClientThrottle client_throttle(**db, "guess", kClientGuessBurst, kClientGuessRefill);
  ModelGateway models(**db, options.models, options.threads);
  // Refers to the objects declared above and must not outlive them; locals are destroyed in
  // reverse order, which keeps this true.
  Services services{**db, mailer, hasher, client_throttle, *code_key, *settings_vault, models};
  services.sandbox = &options.sandbox;
  services.access = &options.access;
  RequestCounts request_counts(**db, std::chrono::seconds(10));
  auto server = make_server(services, request_counts, options.threads);
  FactExtraction fact_extraction(services, std::chrono::seconds(options.models.memory_quiet_seconds));
  SwarmTaskEngine task_engine(services);
  SystemClock clock;
  Scheduler scheduler(**db, task_engine, clock, {.run_limit = std::chrono::seconds(options.task_run_seconds)});
  // Set this late because the scheduler needs the task engine, which needs services. Requests are
  // served only from listen_after_bind on, so handlers find it set.
  services.scheduler = &scheduler;

  int port = options.port;
  // Port 0 lets the system pick a free port, and the number it chose is printed below. Either kind
  // of bind failure ends as a negative port, so one check covers both.
  if (port == 0) {
    port = server->bind_to_any_port(options.host);
  } else if (!server->bind_to_port(options.host, port)) {
    port = -1;
  }
  if (port < 0) {
    std::cerr << "kelt-companion: cannot listen on " << options.host << ":" << options.port << "\n";
    return 1;
  }

  // SIGINT and SIGTERM end the service cleanly; they were blocked before any thread started.
  std::thread stopper([&server] {
    // sigwait needs these signals blocked in all threads, which the mask inherited from main
    // provides. Waiting in an ordinary thread allows the call to server->stop(), which would not
    // be proper in a signal handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    int received = 0;
    sigwait(&signals, &received);
    server->stop();
  });

  log_line("database " + (*db)->describe() + " (schema " +
           std::to_string(latest_schema_version()) + ")");
  if (options.synchronous == Synchronous::normal && options.database_url.empty()) log_line("warning: --sync=normal, a power loss may lose the last commits");
  log_line(options.mail.smtp_url.empty() ? "mail goes to the outbox " + outbox.string() : std::string("mail goes by SMTP"));
  if (!is_loopback(options.host)) log_line("warning: listening beyond this machine over plain HTTP");
  const bool ipv6 = options.host.find(':') != std::string::npos;
  const std::string shown_host = ipv6 ? "[" + options.host + "]" : options.host;
  // Started only once the port is bound, so an instance that cannot listen runs no tasks.
  scheduler.start();
  std::printf("kelt-companion listening on http://%s:%d\n", shown_host.c_str(), port);
  // Standard output is buffered when it goes to a pipe; without the flush, a parent process
  // waiting for this line would not see it yet.
  std::fflush(stdout);
  const bool clean = server->listen_after_bind();
  // Model calls end with the server; their threads still touch the database.
  scheduler.stop();
  fact_extraction.stop();
  models.stop();
  // Wake the signal thread if it is still waiting, so that it ends before the server does.
  ::kill(::getpid(), SIGTERM);
  // A std::thread destroyed without a join would terminate the process. If sigwait had already
  // returned, the extra SIGTERM stays pending and blocked, with no effect.
  stopper.join();
  request_counts.stop();
  log_line("stopped");
  return clean ? 0 : 1;
}

// `kelt-companion migrate-to URL [options]`: the data folder's database copied into URL.
int migrate_to(const std::string& url, const Options& options) {
  // Stands in for url in the messages, so the password is not printed. Error texts are filtered
  // too, since they may quote the URL.
  const auto shown = without_password(url);
  const auto file = options.data_dir / "companion.db";
  // A wrong data folder is caught here, before the target is opened.
  if (!std::filesystem::exists(file)) {
    std::cerr << "kelt-companion: no database to copy at " << file.string() << "\n";
    return 1;
  }
  auto source = Database::open(file, options.synchronous);
  if (!source) {
    std::cerr << "kelt-companion: " << source.error() << "\n";
    return 1;
  }
  auto target = open_target(url);
  if (!target) {
    std::cerr << "kelt-companion: cannot open " << shown << ": " << without_password(target.error()) << "\n";
    return 1;
  }
  std::cout << "copying " << file.string() << " into " << shown << " (schema " << latest_schema_version() << ")\n";
  auto counts = copy_database(**source, **target, std::cout);
  if (!counts) {
    std::cerr << "kelt-companion: " << without_password(counts.error()) << "\n";
    return 1;
  }
  std::printf("%-20s %10s %10s\n", "table", "source", "target");
  int differing = 0;
  std::int64_t rows = 0;
  for (const auto& count : *counts) {
    // Compares row counts, not contents. One difference is enough for exit code 1, but the whole
    // list is printed first.
    const bool same = count.source == count.target;
    differing += same ? 0 : 1;
    rows += count.target;
    std::printf("%-20s %10lld %10lld%s\n", count.table.c_str(), static_cast<long long>(count.source),
                static_cast<long long>(count.target), same ? "" : "  DIFFERENT");
  }
  if (differing > 0) {
    std::printf("%d table(s) differ: the copy in %s is not complete\n", differing, shown.c_str());
    return 1;
  }
  std::printf("%zu tables, %lld rows copied into %s; every count matches\n", counts->size(),
              static_cast<long long>(rows), shown.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Must come before any thread starts: threads inherit the mask, and one that left these signals
  // unblocked could let them end the process before sigwait receives them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A client that hangs up early then causes a write error, not the end of the process.
  signal(SIGPIPE, SIG_IGN);
  // The database holds password hashes and the outbox holds codes: ours alone.
  ::umask(077);

  // migrate-to URL comes first; the options after it are the service's own.
  const bool migrating = argc >= 2 && std::string(argv[1]) == "migrate-to";
  if (migrating && argc < 3) {
    std::cerr << "kelt-companion: usage: kelt-companion migrate-to URL [--data-dir DIR]\n";
    return 2;
  }
  // Skipping two entries puts the URL where the program name is expected: "kelt-companion
  // migrate-to URL --data-dir D" reaches parse_options as three entries, URL, --data-dir and D.
  const int skipped = migrating ? 2 : 0;
  // Keeps an unset variable (nullopt) apart from one that is set but empty.
  auto options = companion::parse_options(argc - skipped, argv + skipped, [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  });
  if (!options) {
    std::cerr << "kelt-companion: " << options.error() << "\n";
    return 2;
  }
  if (options->show_help) {
    std::cout << companion::usage_text();
    return 0;
  }
  if (migrating) return migrate_to(argv[2], *options);
  return run(*options);
}
