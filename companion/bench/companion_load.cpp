// Load generator for the companion service: many concurrent clients reading and writing
// chats over keep-alive connections for a fixed time. Prints throughput, latency
// percentiles per kind of request, and errors.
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

struct Settings {
  std::string host = "127.0.0.1";
  int port = 3001;
  std::filesystem::path data_dir;
  int clients = 200;
  int seconds = 20;
  int chats = 100;
};

enum Kind { kReadChat, kListChats, kWriteChat, kKinds };
const char* const kKindNames[kKinds] = {"GET /api/chats/{id}", "GET /api/chats", "PUT /api/chats/{id}"};

struct Tally {
  std::vector<std::uint32_t> micros[kKinds];
  long errors[kKinds] = {};
};

[[noreturn]] void die(const std::string& message) {
  std::cerr << "companion-load: " << message << "\n";
  std::exit(1);
}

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
  if (!std::regex_search(text, match, std::regex(R"(\b(\d{6})\b)"))) die("no code in " + newest.string());
  return match[1];
}

Json post(httplib::Client& client, const std::string& path, const Json& body, int expected) {
  auto result = client.Post(path, body.dump(), "application/json");
  if (!result || result->status != expected) {
    die(path + " failed: " + (result ? std::to_string(result->status) + " " + result->body : httplib::to_string(result.error())));
  }
  return Json::parse(result->body);
}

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
std::pair<std::string, std::vector<std::string>> prepare(const Settings& settings) {
  httplib::Client client(settings.host, settings.port);
  const std::string email = "load@example.com", password = "cargaLoad2026";
  post(client, "/api/register",
       {{"email", email}, {"password", password}, {"firstName", "Carga"}, {"lastName", "Prueba"}, {"pseudonym", "load"}},
       201);
  post(client, "/api/verify-email", {{"email", email}, {"code", newest_code(settings.data_dir / "outbox")}}, 200);
  const std::string token = post(client, "/api/login", {{"email", email}, {"password", password}}, 200)["token"];
  client.set_default_headers({{"Authorization", "Bearer " + token}});
  std::vector<std::string> ids;
  for (int i = 0; i < settings.chats; ++i) {
    const std::string id = post(client, "/api/chats", {{"firstMessage", "Chat de carga " + std::to_string(i)}}, 201)["_id"];
    auto put = client.Put("/api/chats/" + id, Json{{"messages", messages(12, i)}}.dump(), "application/json");
    if (!put || put->status != 200) die("cannot fill chat " + id);
    ids.push_back(id);
  }
  return {token, ids};
}

void run_client(const Settings& settings, const std::string& token, const std::vector<std::string>& ids,
                Clock::time_point deadline, unsigned seed, Tally& tally) {
  httplib::Client client(settings.host, settings.port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_connection_timeout(10);
  client.set_read_timeout(30);
  client.set_default_headers({{"Authorization", "Bearer " + token}});
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<size_t> pick(0, ids.size() - 1);
  int writes = 0;
  while (Clock::now() < deadline) {
    const int roll = percent(random);
    const Kind kind = roll < 70 ? kReadChat : roll < 80 ? kListChats : kWriteChat;
    const std::string path = "/api/chats/" + ids[pick(random)];
    std::string body;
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

double percentile_ms(std::vector<std::uint32_t>& values, double p) {
  if (values.empty()) return 0;
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
  return values[index] / 1000.0;
}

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
    else die("unknown option " + flag);
  }
  if (settings.data_dir.empty()) die("usage: companion-load --port N --data-dir DIR [--clients N] [--seconds N] [--chats N]");
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = parse(argc, argv);
  const auto [token, ids] = prepare(settings);

  std::vector<Tally> tallies(static_cast<size_t>(settings.clients));
  std::vector<std::thread> clients;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(settings.seconds);
  for (int c = 0; c < settings.clients; ++c) {
    clients.emplace_back(run_client, std::cref(settings), std::cref(token), std::cref(ids), deadline,
                         static_cast<unsigned>(c + 1), std::ref(tallies[static_cast<size_t>(c)]));
  }
  for (auto& client : clients) client.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  long total = 0, errors = 0;
  std::printf("%d clients, %.1f s, %d chats of 12 messages\n", settings.clients, elapsed, settings.chats);
  std::printf("%-22s %10s %10s %9s %9s %9s %8s\n", "request", "count", "req/s", "p50 ms", "p99 ms", "max ms", "errors");
  for (int k = 0; k < kKinds; ++k) {
    std::vector<std::uint32_t> all;
    long kind_errors = 0;
    for (auto& tally : tallies) {
      all.insert(all.end(), tally.micros[k].begin(), tally.micros[k].end());
      kind_errors += tally.errors[k];
    }
    const long count = static_cast<long>(all.size());
    total += count;
    errors += kind_errors;
    const double p50 = percentile_ms(all, 0.50), p99 = percentile_ms(all, 0.99), max = percentile_ms(all, 1.0);
    std::printf("%-22s %10ld %10.0f %9.2f %9.2f %9.2f %8ld\n", kKindNames[k], count, count / elapsed, p50, p99, max,
                kind_errors);
  }
  std::printf("%-22s %10ld %10.0f %39ld\n", "all", total, total / elapsed, errors);
  return errors == 0 ? 0 : 3;
}
