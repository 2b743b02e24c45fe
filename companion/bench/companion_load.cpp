// Load generator for the companion service: many concurrent clients reading and writing
// chats over keep-alive connections for a fixed time. Prints throughput, latency
// percentiles per kind of request, and errors; then how long forgot-password takes for a
// known and an unknown address; and, given a second service started with --sync=normal, the
// chat write rate of both durability settings. With --more-ports the clients spread
// round-robin over several instances sharing one database.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"

namespace {

using Clock = std::chrono::steady_clock;
using kelt::Json;

// `port` also marks the main service: run_load() compares the port it is given with it to decide
// whether `more_ports` join in. `data_dir` must be the directory of the service on `port`, because
// prepare() reads the mailed code from the outbox below it.
struct Settings {
  std::string host = "127.0.0.1";
  int port = 3001;
  std::filesystem::path data_dir;
  int clients = 200;
  int seconds = 20;
  int chats = 100;
  int normal_port = 0;  // a second service started with --sync=normal, for the write-rate comparison
  std::filesystem::path normal_data_dir;
  int write_clients = 16;
  int write_seconds = 5;
  std::vector<int> more_ports;  // further instances on the same database: clients go round-robin
  bool mixed_only = false;
};

// Shares of each kind of request, in percent: reads below `reads`, lists below `lists`,
// writes for the rest.
struct Mix {
  // Both numbers are cumulative upper bounds on a roll from 0 to 99, so `lists` must not be
  // smaller than `reads`.
  int reads;
  int lists;
};
// Rolls 0-69 read a chat, 70-79 list the chats and 80-99 write one: 70, 10 and 20 percent.
constexpr Mix kMixed{70, 80};
// No roll is below 0, so each request is a write.
constexpr Mix kWritesOnly{0, 0};

// kKinds is the number of kinds and sizes the arrays; a new kind goes before it and needs its name
// in kKindNames at the same position.
enum Kind { kReadChat, kListChats, kWriteChat, kKinds };
const char* const kKindNames[kKinds] = {"GET /api/chats/{id}", "GET /api/chats", "PUT /api/chats/{id}"};

// Each client thread fills a Tally of its own, so counting needs no lock; gather() merges them
// after the threads have been joined. A failed request adds to `errors` and leaves no latency.
struct Tally {
  std::vector<std::uint32_t> micros[kKinds];
  long errors[kKinds] = {};
};

// Ends the process with status 1, which sets a broken setup apart from the status 3 that main()
// returns for failed requests. The client threads do not call it; they count their errors instead.
[[noreturn]] void die(const std::string& message) {
  std::cerr << "companion-load: " << message << "\n";
  std::exit(1);
}

// Takes the .eml file with the greatest name, not the latest file time, so the outbox names must
// sort in the order the mails were written. With no such file the path stays empty, nothing is
// read and the search ends in die().
std::string newest_code(const std::filesystem::path& outbox) {
  std::filesystem::path newest;
  for (const auto& entry : std::filesystem::directory_iterator(outbox)) {
    if (entry.path().extension() == ".eml" && (newest.empty() || entry.path().filename() > newest.filename())) {
      newest = entry.path();
    }
  }
  std::ifstream file(newest);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::smatch match;
  // The word boundaries accept only a run of exactly six digits: "123456" matches, "1234567" does
  // not. The first such run in the file wins, headers included. `match` points into `text`, which
  // therefore has to be a named string that outlives it.
  if (!std::regex_search(text, match, std::regex(R"(\b(\d{6})\b)"))) die("no code in " + newest.string());
  return match[1];
}

// For setup steps that must work: a transport error or a status other than `expected` ends the
// run. The result is tested before its status because it holds no response when the connection
// failed.
Json post(httplib::Client& client, const std::string& path, const Json& body, int expected) {
  auto result = client.Post(path, body.dump(), "application/json");
  if (!result || result->status != expected) {
    die(path + " failed: " + (result ? std::to_string(result->status) + " " + result->body : httplib::to_string(result.error())));
  }
  return Json::parse(result->body);
}

// Builds a conversation that alternates between user and ai, starting with the user. The salt is
// part of each text, so different salts give different bodies: salt 7 yields "Mensaje 7/0",
// "Mensaje 7/1" and so on.
Json messages(int count, int salt) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back({{"role", i % 2 ? "ai" : "user"},
                    {"text", "Mensaje " + std::to_string(salt) + "/" + std::to_string(i) +
                                 ": explica cómo validar un formulario en React con mensajes de error claros."}});
  }
  return list;
}

// Registers, verifies and signs in one user and gives it `chats` chats; answers the token and ids.
std::pair<std::string, std::vector<std::string>> prepare(const Settings& settings, int port,
                                                         const std::filesystem::path& data_dir, int chats) {
  // The order is fixed: the code is in the mailbox only after registering, and login answers 403
  // until the address is verified. The address is a constant, so a database where it is already
  // verified answers 409 and the run stops here.
  httplib::Client client(settings.host, port);
  const std::string email = "load@example.com", password = "cargaLoad2026";
  post(client, "/api/register",
       {{"email", email}, {"password", password}, {"firstName", "Carga"}, {"lastName", "Prueba"}, {"pseudonym", "load"}},
       201);
  post(client, "/api/verify-email", {{"email", email}, {"code", newest_code(data_dir / "outbox")}}, 200);
  const std::string token = post(client, "/api/login", {{"email", email}, {"password", password}}, 200)["token"];
  // Set only now because the token comes from the login; the chat requests below are all sent with
  // it.
  client.set_default_headers({{"Authorization", "Bearer " + token}});
  std::vector<std::string> ids;
  for (int i = 0; i < chats; ++i) {
    const std::string id = post(client, "/api/chats", {{"firstMessage", "Chat de carga " + std::to_string(i)}}, 201)["_id"];
    // The salts here are 0 to `chats` - 1, at most 9999, which stays below the salts run_client()
    // uses, so a later write always changes the text of the chat.
    auto put = client.Put("/api/chats/" + id, Json{{"messages", messages(12, i)}}.dump(), "application/json");
    if (!put || put->status != 200) die("cannot fill chat " + id);
    ids.push_back(id);
  }
  return {token, ids};
}

// One closed-loop client: it sends its next request only after the previous one has been answered,
// so the number of clients is also the highest number of requests in flight. The seed fixes its
// sequence of rolls and chats, which makes runs comparable.
void run_client(const Settings& settings, int port, Mix mix, const std::string& token, const std::vector<std::string>& ids,
                Clock::time_point deadline, unsigned seed, Tally& tally) {
  httplib::Client client(settings.host, port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_connection_timeout(10);
  client.set_read_timeout(30);
  client.set_default_headers({{"Authorization", "Bearer " + token}});
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  // Needs at least one id, since size() - 1 would wrap around on an empty list. parse() keeps
  // `chats` at 1 or more and report_write_rates() prepares 20.
  std::uniform_int_distribution<size_t> pick(0, ids.size() - 1);
  int writes = 0;
  // The deadline is checked only between requests, so a slow last answer can run past it;
  // run_load() measures the real duration for that reason.
  while (Clock::now() < deadline) {
    const int roll = percent(random);
    const Kind kind = roll < mix.reads ? kReadChat : roll < mix.lists ? kListChats : kWriteChat;
    const std::string path = "/api/chats/" + ids[pick(random)];
    std::string body;
    // Each client has its own block of 100000 salts: seed 3 on its eighth write uses 300007. The
    // body is built before the clock starts, so its construction is not part of the latency.
    if (kind == kWriteChat) body = Json{{"messages", messages(12, static_cast<int>(seed) * 100000 + writes++)}}.dump();
    const auto start = Clock::now();
    httplib::Result result = kind == kReadChat    ? client.Get(path)
                             : kind == kListChats ? client.Get("/api/chats")
                                                  : client.Put(path, body, "application/json");
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    if (!result || result->status != 200) {
      ++tally.errors[kind];
      continue;
    }
    tally.micros[kind].push_back(static_cast<std::uint32_t>(micros));
  }
}

// Picks the value at index p * size, capped at the last one. With 200 values, p = 0.99 gives index
// 198, and p = 1.0 gives 200, capped to 199, which is the maximum. nth_element() sorts only as far
// as needed and reorders the caller's vector, so nothing may rely on its order afterwards. The
// result is in milliseconds, 0 for no values.
double percentile_ms(std::vector<std::uint32_t>& values, double p) {
  if (values.empty()) return 0;
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
  return values[index] / 1000.0;
}

// Runs `clients` clients against one service for `seconds`; answers each client's tally and the time taken.
std::pair<std::vector<Tally>, double> run_load(const Settings& settings, int port, Mix mix, int clients, int seconds,
                                               const std::string& token, const std::vector<std::string>& ids) {
  // Sized once before any thread starts: the threads hold references to its elements, and growing
  // the vector would invalidate them.
  std::vector<Tally> tallies(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(seconds);
  // The extra instances join only when the main port is the target. With ports 3001, 3002 and
  // 3003, client 4 gets 4 % 3 = 1, which is 3002. A run against the service on `normal_port` stays
  // on that one port, as the others do not share its database.
  std::vector<int> ports{port};
  if (port == settings.port) ports.insert(ports.end(), settings.more_ports.begin(), settings.more_ports.end());
  for (int c = 0; c < clients; ++c) {
    // std::thread copies its arguments unless they are wrapped in std::ref or std::cref. The tally
    // must be wrapped, or the results would land in a copy; the references stay valid because all
    // threads are joined before this function returns.
    threads.emplace_back(run_client, std::cref(settings), ports[static_cast<size_t>(c) % ports.size()], mix, std::cref(token), std::cref(ids), deadline,
                         static_cast<unsigned>(c + 1), std::ref(tallies[static_cast<size_t>(c)]));
  }
  for (auto& thread : threads) thread.join();
  return {std::move(tallies), std::chrono::duration<double>(Clock::now() - start).count()};
}

// All latencies of one kind of request, and its errors.
std::pair<std::vector<std::uint32_t>, long> gather(const std::vector<Tally>& tallies, Kind kind) {
  std::vector<std::uint32_t> all;
  long errors = 0;
  for (const auto& tally : tallies) {
    all.insert(all.end(), tally.micros[kind].begin(), tally.micros[kind].end());
    errors += tally.errors[kind];
  }
  return {std::move(all), errors};
}

// Prints the table of the mixed load; answers the number of errors.
long report_mixed(const Settings& settings, const std::vector<Tally>& tallies, double elapsed) {
  long total = 0, errors = 0;
  std::printf("%d clients, %.1f s, %d chats of 12 messages\n", settings.clients, elapsed, settings.chats);
  std::printf("%-22s %10s %10s %9s %9s %9s %8s\n", "request", "count", "req/s", "p50 ms", "p99 ms", "max ms", "errors");
  for (int k = 0; k < kKinds; ++k) {
    auto [all, kind_errors] = gather(tallies, static_cast<Kind>(k));
    const long count = static_cast<long>(all.size());
    total += count;
    errors += kind_errors;
    const double p50 = percentile_ms(all, 0.50), p99 = percentile_ms(all, 0.99), max = percentile_ms(all, 1.0);
    std::printf("%-22s %10ld %10.0f %9.2f %9.2f %9.2f %8ld\n", kKindNames[k], count, count / elapsed, p50, p99, max,
                kind_errors);
  }
  // Percentiles of the kinds cannot be combined into one for the whole, so the latencies are
  // collected again and ranked together.
  std::vector<std::uint32_t> every;
  for (int k = 0; k < kKinds; ++k) {
    const auto kind = gather(tallies, static_cast<Kind>(k)).first;
    every.insert(every.end(), kind.begin(), kind.end());
  }
  std::printf("%-22s %10ld %10.0f %9.2f %9.2f %9.2f %8ld\n", "all", total, total / elapsed, percentile_ms(every, 0.50),
              percentile_ms(every, 0.99), percentile_ms(every, 1.0), errors);
  return errors;
}

// Median time of forgot-password for addresses with and without an account, alternating,
// each address asked at most 5 times.
void report_forgot_password_timing(const Settings& settings) {
  constexpr int kAddresses = 10, kRounds = 5;
  httplib::Client client(settings.host, settings.port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  for (int i = 0; i < kAddresses; ++i) {
    post(client, "/api/register",
         {{"email", "known" + std::to_string(i) + "@example.com"}, {"password", "cargaLoad2026"}, {"firstName", "Carga"},
          {"lastName", "Prueba"}, {"pseudonym", "known"}},
         201);
  }
  std::vector<std::uint32_t> known, unknown;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kAddresses; ++i) {
      // Known and unknown calls take turns, so a drift in the machine's speed affects both medians
      // alike. The pointer selects the address prefix as well as the list the time goes into. With
      // 10 addresses and 5 rounds each list gets 50 values.
      for (auto* sample : {&known, &unknown}) {
        const std::string email = (sample == &known ? "known" : "nobody") + std::to_string(i) + "@example.com";
        const auto start = Clock::now();
        post(client, "/api/forgot-password", {{"email", email}}, 200);
        sample->push_back(
            static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()));
      }
    }
  }
  const double known_ms = percentile_ms(known, 0.5), unknown_ms = percentile_ms(unknown, 0.5);
  // A ratio near 1.00 means the time does not tell whether the address has an account; 12 ms
  // against 10 ms would print 1.20.
  std::printf("forgot-password, median of %d calls each: known address %.2f ms, unknown %.2f ms, ratio %.2f\n",
              kAddresses * kRounds, known_ms, unknown_ms, known_ms / unknown_ms);
}

// Chat writes only, on the default service and on the one started with --sync=normal.
long report_write_rates(const Settings& settings, const std::string& token, const std::vector<std::string>& ids) {
  // The second service has its own database, so it needs its own user, token and chats; those of
  // the main service mean nothing there.
  const auto [normal_token, normal_ids] = prepare(settings, settings.normal_port, settings.normal_data_dir, 20);
  std::printf("chat writes only, %d clients for %d s each:\n", settings.write_clients, settings.write_seconds);
  struct Run {
    const char* name;
    int port;
    const std::string* token;
    const std::vector<std::string>* ids;
  };
  double rates[2] = {};
  long errors = 0;
  const Run runs[2] = {{"synchronous=FULL (default)", settings.port, &token, &ids},
                       {"synchronous=NORMAL (--sync=normal)", settings.normal_port, &normal_token, &normal_ids}};
  // The two runs follow one another, so they do not compete for the machine. Index 0 is FULL and
  // index 1 is NORMAL, and the ratio below depends on that order: 900 against 300 writes/s prints
  // 3.00.
  for (int r = 0; r < 2; ++r) {
    const auto [tallies, elapsed] =
        run_load(settings, runs[r].port, kWritesOnly, settings.write_clients, settings.write_seconds, *runs[r].token, *runs[r].ids);
    auto [all, run_errors] = gather(tallies, kWriteChat);
    rates[r] = static_cast<double>(all.size()) / elapsed;
    errors += run_errors;
    std::printf("  %-36s %8.0f writes/s  p50 %6.2f ms  p99 %6.2f ms  errors %ld\n", runs[r].name, rates[r],
                percentile_ms(all, 0.5), percentile_ms(all, 0.99), run_errors);
  }
  std::printf("  NORMAL/FULL write rate ratio %.2f\n", rates[1] / rates[0]);
  return errors;
}

// Options come in pairs of flag and value, so --mixed-only needs a value too, and only "1" turns
// it on. Client, chat and duration values are clamped instead of refused: --clients 5000 runs
// 1000.
Settings parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--host") settings.host = value;
    else if (flag == "--port") settings.port = std::stoi(value);
    else if (flag == "--data-dir") settings.data_dir = value;
    else if (flag == "--clients") settings.clients = std::clamp(std::stoi(value), 1, 1000);
    else if (flag == "--seconds") settings.seconds = std::clamp(std::stoi(value), 1, 120);
    else if (flag == "--chats") settings.chats = std::clamp(std::stoi(value), 1, 10000);
    else if (flag == "--normal-port") settings.normal_port = std::stoi(value);
    else if (flag == "--normal-data-dir") settings.normal_data_dir = value;
    else if (flag == "--write-clients") settings.write_clients = std::clamp(std::stoi(value), 1, 1000);
    else if (flag == "--write-seconds") settings.write_seconds = std::clamp(std::stoi(value), 1, 120);
    else if (flag == "--more-ports") {
      for (size_t start = 0; start < value.size();) {
        // For "3002,3003" the first comma is at 4 and the next start is 5; find() then returns
        // npos, which min() turns into the length 9. The next start, 10, lies past the end and
        // stops the loop.
        const auto comma = std::min(value.find(',', start), value.size());
        settings.more_ports.push_back(std::stoi(value.substr(start, comma - start)));
        start = comma + 1;
      }
    } else if (flag == "--mixed-only") settings.mixed_only = value == "1";
    else die("unknown option " + flag);
  }
  // The port and the data directory of the second service must be given together or not at all;
  // either one alone prints the usage.
  if (settings.data_dir.empty() || (settings.normal_port != 0) != !settings.normal_data_dir.empty()) {
    die("usage: companion-load --port N --data-dir DIR [--clients N] [--seconds N] [--chats N]\n"
        "       [--normal-port N --normal-data-dir DIR [--write-clients N] [--write-seconds N]]\n"
        "       [--more-ports N,N...] [--mixed-only 1]");
  }
  return settings;
}

}  // namespace

// The mixed load runs first and alone, so the later measurements do not disturb it. The status is
// 0 when no counted request failed and 3 otherwise.
int main(int argc, char** argv) {
  const Settings settings = parse(argc, argv);
  const auto [token, ids] = prepare(settings, settings.port, settings.data_dir, settings.chats);
  const auto [tallies, elapsed] = run_load(settings, settings.port, kMixed, settings.clients, settings.seconds, token, ids);
  long errors = report_mixed(settings, tallies, elapsed);
  // Flushed between phases so that finished tables show at once even when the output goes to a
  // pipe or a file.
  std::fflush(stdout);
  if (settings.mixed_only) return errors == 0 ? 0 : 3;
  report_forgot_password_timing(settings);
  std::fflush(stdout);
  if (settings.normal_port != 0) errors += report_write_rates(settings, token, ids);
  return errors == 0 ? 0 : 3;
}
