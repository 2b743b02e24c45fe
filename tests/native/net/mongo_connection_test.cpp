/*
 * Exercises the test_mongo_connection command, from URI checks to login, listing and timeouts,
 * against a local fixture that speaks MongoDB's wire protocol. The tests keep two kinds of failure
 * apart. A URI that can't be parsed makes the command itself fail, while an empty URI, a refused
 * connection or login, and a timeout are successful calls whose JSON says success is false. The
 * final test goes through kelt::dispatch to check that slow probes hold up neither each other nor
 * another command.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "core/dispatcher.h"
#include "net/net_commands.h"
#include "mongo_wire_fixture.h"
#include "test_ports.h"

namespace {

using kelt::Json;
using Mode = MongoWireFixture::Mode;

std::string uri_for(const MongoWireFixture& server, const std::string& credentials = "",
                    const std::string& options = "") {
  return "mongodb://" + credentials + "127.0.0.1:" + std::to_string(server.port()) + "/" + options;
}

TEST(MongoConnection, BlankUriIsAResultNotAnError) {
  for (const std::string uri : {"", "   ", " \t\n "}) {
    const auto r = kelt::test_mongo_connection(uri);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->dump(), R"({"success":false,"message":"❌ La URI de conexión está vacía."})");
  }
}

TEST(MongoConnection, UnparsableUriFailsTheCommand) {
  // Three separate reasons: a foreign scheme, no scheme at all, and a port in an SRV address,
  // which doesn't allow one.
  for (const std::string uri : {"postgres://127.0.0.1:5432/db", "127.0.0.1:27017", "mongodb+srv://host.example.com:27017/"}) {
    const auto r = kelt::test_mongo_connection(uri);
    ASSERT_FALSE(r) << uri;
    EXPECT_TRUE(r.error().starts_with("URI inválida: ")) << r.error();
    // Some detail must follow the fixed prefix.
    EXPECT_GT(r.error().size(), std::string("URI inválida: ").size());
  }
}

TEST(MongoConnection, RefusedPortIsAFailedResult) {
  const auto r = kelt::test_mongo_connection("mongodb://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["success"], false);
  // A refused connection carries the same prefix as a refused login.
  EXPECT_TRUE((*r)["message"].get<std::string>().starts_with("❌ Error de autenticación: ")) << r->dump();
  EXPECT_FALSE(r->contains("databases"));
}

TEST(MongoConnection, RefusedLoginIsAFailedResult) {
  MongoWireFixture server(Mode::RefuseLogin);
  const auto r = kelt::test_mongo_connection(uri_for(server, "ana:clave-equivocada@", "?authSource=admin"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["success"], false);
  const std::string message = (*r)["message"];
  EXPECT_TRUE(message.starts_with("❌ Error de autenticación: ")) << message;
  EXPECT_NE(message.find("Authentication failed"), std::string::npos) << message;
  // The message is shown to the user, so the password from the URI must not appear in it.
  EXPECT_EQ(message.find("clave-equivocada"), std::string::npos) << message;
  EXPECT_FALSE(r->contains("databases"));
  // Seeing saslStart proves that the client got as far as logging in and did not fail earlier.
  const auto seen = server.commands();
  EXPECT_NE(std::find(seen.begin(), seen.end(), "saslStart"), seen.end());
}

TEST(MongoConnection, ListedNamesKeepTheServersOrder) {
  MongoWireFixture server(Mode::ListDatabases);
  const auto r = kelt::test_mongo_connection(uri_for(server));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), R"({"success":true,"message":"✅ Conexión exitosa. 2 bases de datos encontradas.",)"
                       R"("databases":["admin","ventas"]})");
}

TEST(MongoConnection, SilentServerEndsAtTheTimeLimit) {
  MongoWireFixture server(Mode::Silent);
  // The connection string asks for longer waits; the command's own limit still ends the attempt.
  const auto r = kelt::test_mongo_connection(uri_for(server, "", "?connectTimeoutMS=60000&socketTimeoutMS=60000"));
  // The URI asks for 60 seconds, the message speaks of 10, so the URI can't stretch the limit.
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), R"({"success":false,"message":"❌ Timeout: el servidor no respondió en 10 segundos."})");
}

// The two probes run on the host's background pool: neither may wait for the other, and the
// event thread goes on answering while both are pending.
TEST(MongoConnection, OverlappingChecksDoNotBlockTheEventThread) {
  MongoWireFixture server(Mode::ListDatabases, /*hold_handshakes=*/true);
  const Json args = {{"uri", uri_for(server)}};
  auto first = std::async(std::launch::async, [&] { return kelt::dispatch("test_mongo_connection", args); });
  auto second = std::async(std::launch::async, [&] { return kelt::dispatch("test_mongo_connection", args); });
  // The server holds each handshake, so a count of two means that both probes are connected at the
  // same moment.
  ASSERT_TRUE(server.wait_for_waiting_handshakes(2)) << "both checks must be in flight at once";

  const auto specs = kelt::dispatch("get_system_specs", Json::object());
  ASSERT_TRUE(specs) << specs.error();
  EXPECT_TRUE(specs->contains("ram_gb"));
  // A wait of zero seconds only asks for the state: timeout means the probe is still pending after
  // the other command has answered.
  EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_EQ(second.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  // Must come before get(), which would otherwise wait on handshakes that are still held.
  server.release();
  for (auto* pending : {&first, &second}) {
    const auto r = pending->get();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["success"], true) << r->dump();
  }
}

}  // namespace
