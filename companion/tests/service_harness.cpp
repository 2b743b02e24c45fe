/*
 * Runs the service as a child process for the tests, talks to it over HTTP and reads what it
 * leaves behind: its log, its outbox of mails and its database. Starting forks the binary, waits
 * for the line it prints and takes the port from it; the request helpers all end in one function
 * that sends to that port. Signing up chains four steps: register, read the code from the mail
 * file, verify, log in. Log and database are both located from the data directory, so they can be
 * read without asking the running service.
 */
#include "service_harness.h"

#include <libpq-fe.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include "test_database.h"

namespace companion::testing {

Service::Service(std::filesystem::path data_dir, std::vector<std::string> extra_args)
    : data_dir_(std::move(data_dir)), extra_args_(std::move(extra_args)) {
  // Returns only once the service has printed its port, so a constructed object can take requests
  // at once. If it throws, the destructor does not run, but start_child has already reaped the
  // child.
  start();
}

Service::~Service() {
  // After kill_hard() the pid is -1, and kill(-1, ...) would signal every process this user may
  // signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // Waiting here means the process is gone before a TempDir declared earlier in the test is
    // deleted.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

void Service::kill_hard() {
  // A failed ASSERT returns from this function, so the -1 of an already killed service never
  // reaches kill().
  ASSERT_GT(pid_, 0);
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Marks the process as reaped, so that the destructor skips it and start() can be called again
  // on the same data directory.
  pid_ = -1;
}

Child start_child(const std::vector<std::string>& args, const std::string& ready_pattern, const std::string& log_path) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    // Appending keeps the log of an earlier run when the service is started again on the same
    // directory.
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(log, STDERR_FILENO);
    ::close(out[0]);
    // execvp wants writable, null-terminated argument strings. The copy owns them, and it must not
    // change once the pointers are taken.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  const std::regex ready(ready_pattern);
  std::smatch match;
  // Searches all the text so far, because the line may arrive split over several reads.
  while (!std::regex_search(text, match, ready)) {
    pollfd waiting{out[0], POLLIN, 0};
    // The 20 seconds apply to each wait, not to the whole start; every new piece of output begins
    // them again.
    if (::poll(&waiting, 1, 20000) <= 0) break;
    char buffer[256];
    const auto n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  // The loop also ends on a timeout, an error or the end of output, so the match has to be checked
  // again here.
  if (!std::regex_search(text, match, ready)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Read after the child was reaped, so the exception carries everything it wrote to standard
    // error.
    std::ifstream log(log_path);
    throw std::runtime_error(args.front() + " did not start: " + text + "\n" +
                             std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>()));
  }
  // The match points into `text`, which must stay unchanged until here.
  return {pid, std::stoi(match[1])};
}

void Service::start() {
  std::vector<std::string> args = {KELT_COMPANION_BINARY, "--port", "0", "--data-dir", data_dir_.string(),
                                   "--hash-ops", "1", "--hash-mem-kib", "64", "--threads", "16",
                                   // Every test client is on loopback, which counts as one client.
                                   "--code-mails-per-client", "1000"};
  // The loop moves from the returned list itself, a temporary that lives until the loop ends.
  for (auto& arg : database_arguments(data_dir_)) args.push_back(std::move(arg));
  args.insert(args.end(), extra_args_.begin(), extra_args_.end());
  // The log lies beside the data directory, not in it: ".../data" gives ".../data.log". log()
  // builds the same path.
  const std::string log_path = (data_dir_.parent_path() / (data_dir_.filename().string() + ".log")).string();
  // The newline at the end of the pattern matters: had only "...:418" of "...:41873\n" arrived, a
  // pattern without it would accept port 418.
  const Child child = start_child(args, R"(kelt-companion listening on http://127\.0\.0\.1:(\d+)\n)", log_path);
  pid_ = child.pid;
  port_ = child.port;
}

std::string Service::log() const {
  std::ifstream file(data_dir_.parent_path() / (data_dir_.filename().string() + ".log"));
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

Answer Service::send(const std::string& method, const std::string& path, const std::string& body,
                     httplib::Headers headers) {
  return send_from("", method, path, body, std::move(headers));
}

Answer Service::post_from(const std::string& local_address, const std::string& path, const Json& body) {
  return send_from(local_address, "POST", path, body.dump(), {});
}

Answer Service::send_from(const std::string& local_address, const std::string& method, const std::string& path,
                          const std::string& body, httplib::Headers headers) {
  // A new client for each request, so no connection is reused from one call to the next.
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(30);
  if (!local_address.empty()) client.set_interface(local_address);
  httplib::Request request;
  request.method = method;
  request.path = path;
  request.headers = std::move(headers);
  request.body = body;
  // Applies to raw text from post_text() too, so a malformed body still arrives labelled as JSON.
  if (!body.empty() && !request.has_header("Content-Type")) request.set_header("Content-Type", "application/json");
  // httplib itself gives a bodiless POST, PUT or PATCH "Content-Length: 0"; a second copy would
  // make the request malformed.
  const bool length_added_by_client = body.empty() && (method == "POST" || method == "PUT" || method == "PATCH");
  // In effect a DELETE without a body gets "Content-Length: 0" here, while GET and OPTIONS get no
  // length.
  if (method != "GET" && method != "OPTIONS" && !length_added_by_client) {
    request.set_header("Content-Length", std::to_string(body.size()));
  }
  auto result = client.send(request);
  Answer answer;
  if (!result) return answer;
  answer.status = result->status;
  answer.headers = result->headers;
  answer.text = result->body;
  // With exceptions off, a reply that is not JSON gives a discarded value; the raw reply stays in
  // `text`.
  answer.body = Json::parse(result->body, nullptr, false);
  return answer;
}

namespace {
httplib::Headers bearer(const std::string& token) {
  // An empty token sends no Authorization header at all, as a client that is not signed in.
  if (token.empty()) return {};
  return {{"Authorization", "Bearer " + token}};
}
}  // namespace

Answer Service::get(const std::string& path, const std::string& token) { return send("GET", path, "", bearer(token)); }
Answer Service::post(const std::string& path, const Json& body, const std::string& token) {
  return send("POST", path, body.dump(), bearer(token));
}
Answer Service::post_text(const std::string& path, const std::string& body, const std::string& token) {
  return send("POST", path, body, bearer(token));
}
Answer Service::put(const std::string& path, const Json& body, const std::string& token) {
  return send("PUT", path, body.dump(), bearer(token));
}
Answer Service::del(const std::string& path, const std::string& token) { return send("DELETE", path, "", bearer(token)); }

std::vector<std::filesystem::path> Service::new_mail() {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(data_dir_ / "outbox")) {
    // Taken mails stay on disk and are told apart by file name only.
    if (entry.path().extension() == ".eml" && !taken_mail_.contains(entry.path().filename().string())) {
      found.push_back(entry.path());
    }
  }
  return found;
}

std::string Service::take_code(const std::string& email) {
  auto mail = new_mail();
  // Looks every 10 ms for up to about 5 seconds and stops at the first mail found.
  for (int waited = 0; mail.empty() && waited < 5000; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mail = new_mail();
  }
  // EXPECT, because ASSERT cannot be used in a function that returns a value; the empty case is
  // handled on the next line.
  EXPECT_EQ(mail.size(), 1u) << "expected one new mail for " << email;
  if (mail.empty()) return "";
  // Marked before the checks below, so a mail that fails them is not picked up again by the next
  // call.
  taken_mail_.insert(mail.front().filename().string());
  std::ifstream file(mail.front());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("To: <" + email + ">"), std::string::npos) << text;
  std::smatch match;
  // The code is six digits alone on a line indented by four spaces: "\n    482913\r\n" gives
  // 482913.
  if (!std::regex_search(text, match, std::regex(R"(\n    (\d{6})\r\n)"))) {
    ADD_FAILURE() << "no code in " << text;
    return "";
  }
  return match[1];
}

std::string Service::login(const std::string& email, const std::string& password) {
  auto answer = post("/api/login", {{"email", email}, {"password", password}});
  EXPECT_EQ(answer.status, 200) << answer.text;
  return answer.body.value("token", "");
}

std::string Service::sign_up(const std::string& email, const std::string& password) {
  auto registered = post("/api/register", {{"email", email},
                                           {"password", password},
                                           {"firstName", "Ana"},
                                           {"lastName", "Pérez"},
                                           {"pseudonym", "ana"}});
  EXPECT_EQ(registered.status, 201) << registered.text;
  // take_code() runs before the request is sent. It expects exactly one untaken mail, so earlier
  // mails must have been taken by then.
  auto verified = post("/api/verify-email", {{"email", email}, {"code", take_code(email)}});
  EXPECT_EQ(verified.status, 200) << verified.text;
  return login(email, password);
}

namespace {

std::vector<std::vector<std::string>> query_postgres(const std::string& url, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  PGconn* db = PQconnectdb(url.c_str());
  if (PQstatus(db) != CONNECTION_OK) {
    ADD_FAILURE() << "cannot open the database: " << PQerrorMessage(db);
    // A failed connection still returns an object that has to be released.
    PQfinish(db);
    return rows;
  }
  PGresult* result = PQexec(db, sql.c_str());
  const auto status = PQresultStatus(result);
  // A statement that yields no rows ends in PGRES_COMMAND_OK and gives an empty list, not a
  // failure.
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    ADD_FAILURE() << PQresultErrorMessage(result);
  } else {
    for (int r = 0; r < PQntuples(result); ++r) {
      std::vector<std::string> row;
      // PQgetvalue gives an empty string for NULL, the same result as the SQLite branch below.
      for (int c = 0; c < PQnfields(result); ++c) row.emplace_back(PQgetvalue(result, r, c));
      rows.push_back(std::move(row));
    }
  }
  PQclear(result);
  PQfinish(db);
  return rows;
}

}  // namespace

std::vector<std::vector<std::string>> query_database(const std::filesystem::path& data_dir, const std::string& sql) {
  if (test_postgres_url()) return query_postgres(postgres_database_for(data_dir), sql);
  sqlite3* db = nullptr;
  std::vector<std::vector<std::string>> rows;
  // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
  if (sqlite3_open_v2((data_dir / "companion.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open the database: " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  // The running service may hold a lock; wait up to 5 seconds for it rather than fail at once.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db);
  } else {
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        // NULL comes back as a null pointer and is stored as "". Numbers become text, so a count
        // of 4 reads "4".
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
        row.emplace_back(text ? text : "");
      }
      rows.push_back(std::move(row));
    }
    // The loop ends on the last row or on an error, and only SQLITE_DONE means the rows are
    // complete.
    if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db);
  }
  // Harmless when preparing failed, as finalizing a null statement does nothing. It has to come
  // before the close.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

}  // namespace companion::testing
