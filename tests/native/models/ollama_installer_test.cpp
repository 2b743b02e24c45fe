/*
 * Tests kelt::install_ollama end to end against a local HTTP server that offers a small release
 * archive and its checksum listing. The fixture builds a real .tgz, and the server's handlers read
 * the archive and listing members at request time. A test can therefore alter either one after
 * SetUp and before it calls the installer. Several tests also compare the number of scratch
 * folders before and after, to see that success and failure alike clean up. The last test checks
 * the listing parser on its own, without a server.
 */
#include "models/ollama_installer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "support/ports.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kelt::test::TempFolder;

// SHA-256 gives 32 bytes, hence 64 characters. The "%02x" keeps leading zeros, so a byte of 10
// becomes "0a", and the third char of the buffer holds the terminator.
std::string sha256_hex(const std::string& bytes) {
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(bytes.data(), bytes.size(), sum, &n, EVP_sha256(), nullptr);
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", sum[i]);
    out += two;
  }
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Kelt's own scratch folders under the temporary folder.
size_t scratch_folders() {
  // The system's temporary folder is shared and may already hold such folders, so callers compare
  // two counts and don't expect zero.
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
    if (e.path().filename().string().starts_with("kelt-ollama-")) ++n;
  return n;
}

// A release folder like Ollama's: bin/ollama (a script) packed as a .tgz, served with a listing.
struct FakeRelease : ::testing::Test {
  TempFolder work{"kelt-installer"};
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::string archive;
  std::string listing;

  void SetUp() override {
    const fs::path src = work.path() / "src";
    fs::create_directories(src / "bin");
    std::ofstream(src / "bin" / "ollama") << "#!/bin/sh\necho ollama version 0.9.0\n";
    fs::permissions(src / "bin" / "ollama", fs::perms::owner_all);
    const fs::path tgz = work.path() / "ollama-linux-amd64.tgz";
    // With -C the archive's entries start at bin/, which is what puts the program at
    // prefix/bin/ollama once unpacked.
    ASSERT_EQ(std::system(("tar -czf '" + tgz.string() + "' -C '" + src.string() + "' bin").c_str()), 0);
    archive = read_file(tgz);
    // The first line belongs to another archive, so the right sum is found by file name and not by
    // position.
    listing = "0000000000000000000000000000000000000000000000000000000000000000  ./ollama-darwin.tgz\n" +
              sha256_hex(archive) + "  ./ollama-linux-amd64.tgz\n";
    server.Get("/download/ollama-linux-amd64.tgz", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(archive, "application/gzip");
    });
    server.Get("/download/sha256sum.txt", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(listing, "text/plain");
    });
    // Binding happens before the thread starts, so the port is known when SetUp returns.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
  }
  void TearDown() override {
    // listen_after_bind keeps the thread busy until the server is stopped; joining first would
    // hang.
    server.stop();
    thread.join();
  }
  // The port is a parameter so that a test can aim at one where nothing listens.
  kelt::OllamaInstallSettings settings(int at) const {
    const std::string base = "http://127.0.0.1:" + std::to_string(at) + "/download/";
    return {base + "ollama-linux-amd64.tgz", base + "sha256sum.txt", (work.path() / "prefix").string()};
  }
};

TEST_F(FakeRelease, AMatchingArchiveIsUnpackedIntoThePrefix) {
  const size_t before = scratch_folders();
  auto r = kelt::install_ollama(settings(port));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["code"], 0);
  const fs::path program = work.path() / "prefix" / "bin" / "ollama";
  EXPECT_EQ(read_file(program), "#!/bin/sh\necho ollama version 0.9.0\n");
  EXPECT_EQ((*r)["lines"].back(), "Ollama quedó en " + program.string());
  EXPECT_EQ(scratch_folders(), before);
}

TEST_F(FakeRelease, AMismatchingArchiveIsRefusedAndLeavesNothing) {
  // One flipped bit leaves the size unchanged, and the listing still holds the sum of the original
  // bytes.
  archive[archive.size() / 2] ^= 0x01;
  const size_t before = scratch_folders();
  auto r = kelt::install_ollama(settings(port));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("La suma SHA-256 de ollama-linux-amd64.tgz no coincide con la publicada"), std::string::npos)
      << r.error();
  EXPECT_FALSE(fs::exists(work.path() / "prefix"));
  EXPECT_EQ(scratch_folders(), before);
}

TEST_F(FakeRelease, AListingWithoutTheArchiveIsRefused) {
  // Two near misses: the right name with a sum of three characters, then a full sum under another
  // name.
  listing = "abc  ollama-linux-amd64.tgz\n" + sha256_hex(archive) + "  ollama-linux-arm64.tgz\n";
  auto r = kelt::install_ollama(settings(port));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La lista de sumas publicada no incluye ollama-linux-amd64.tgz; no se instaló nada.");
  EXPECT_FALSE(fs::exists(work.path() / "prefix"));
}

TEST_F(FakeRelease, ABrokenArchiveReportsTarsCodeAndLeavesThePrefixEmpty) {
  archive = "not a gzip stream at all";
  // The sum is computed again for the bad bytes, so the checksum passes and the failure comes from
  // unpacking.
  listing = sha256_hex(archive) + "  ollama-linux-amd64.tgz\n";
  auto r = kelt::install_ollama(settings(port));
  ASSERT_TRUE(r) << r.error();
  // A failed unpack is still a result, with tar's code and output in it; download and checksum
  // failures come back as errors.
  EXPECT_NE((*r)["code"], 0);
  EXPECT_FALSE((*r)["lines"].empty());
  EXPECT_FALSE(fs::exists(work.path() / "prefix"));
}

TEST_F(FakeRelease, AnUnreachableServerIsADownloadFailure) {
  const int closed = kelt::test::closed_loopback_port();
  const size_t before = scratch_folders();
  auto r = kelt::install_ollama(settings(closed));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("No se pudo descargar http://127.0.0.1:" + std::to_string(closed))) << r.error();
  EXPECT_EQ(scratch_folders(), before);
}

TEST(ChecksumListing, FindsTheLineOfTheFile) {
  const std::string sum(64, 'a');
  const std::string upper(64, 'B');
  EXPECT_EQ(kelt::checksum_for(sum + "  ./x.tgz\n", "x.tgz"), sum);
  // Covers three variations at once: the "*" before the name, the carriage return at the line's
  // end, and upper-case digits that come back in lower case.
  EXPECT_EQ(kelt::checksum_for(upper + " *x.tgz\r\n", "x.tgz"), std::string(64, 'b'));
  // The name must match to its end; "x.tgz.sig" is another file.
  EXPECT_EQ(kelt::checksum_for(sum + "  ./x.tgz.sig\n", "x.tgz"), "");
  // A sum needs exactly 64 characters, and the next case shows that they must be hexadecimal.
  EXPECT_EQ(kelt::checksum_for(std::string(63, 'a') + "  x.tgz\n", "x.tgz"), "");
  EXPECT_EQ(kelt::checksum_for(std::string(64, 'g') + "  x.tgz\n", "x.tgz"), "");
}

}  // namespace
