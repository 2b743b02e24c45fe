/*
 * Downloads a release archive, compares its SHA-256 with a published list and installs it below a
 * prefix. The list is fetched first, into memory, so an archive it does not name is never
 * downloaded. The archive then streams through the same curl callback to a file and a digest at
 * once, so it is neither held in memory nor read again for hashing. After the sums match, tar
 * unpacks into a stage folder and the result is copied to the prefix. All working files live in
 * one scratch folder whose destructor removes them on every return path.
 */
#include "models/ollama_installer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/home_folder.h"
#include "common/utf8.h"
#include "models/model_commands.h"
#include "process/captured_run.h"

namespace kelt {
namespace {

namespace fs = std::filesystem;

constexpr const char* kArchiveUrl = "https://github.com/ollama/ollama/releases/latest/download/ollama-linux-amd64.tgz";
constexpr const char* kChecksumUrl = "https://github.com/ollama/ollama/releases/latest/download/sha256sum.txt";
// 8 GiB; the LL suffix is needed because the shift would overflow an int.
constexpr curl_off_t kMaxArchiveBytes = 8LL << 30;
constexpr size_t kMaxListingBytes = 256 << 10;

// A variable that is set but empty counts as unset, so it cannot blank out an address or the
// prefix.
std::string env_or(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::move(fallback);
}

// The private folder of one install; removed with its contents when the install ends.
class ScratchFolder {
 public:
  static Expected<ScratchFolder> make() {
    // mkdtemp overwrites the six X characters in this string, so it must be a writable buffer, and
    // creates the folder for this user only.
    std::string pattern = (fs::temp_directory_path() / "kelt-ollama-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return fail("No se pudo crear la carpeta temporal: " + std::string(std::strerror(errno)));
    return ScratchFolder(pattern);
  }
  // Clearing the source leaves a single owner; otherwise the destructor of the moved-from object
  // would delete the folder while it is in use.
  ScratchFolder(ScratchFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  ScratchFolder(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  explicit ScratchFolder(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

// Has two modes: with `text` set, the body is appended to it up to `text_limit`; with `text` null,
// the body goes to `fd` and `digest`, which must then both be set. The sink does not close or free
// what it points to.
struct Sink {
  int fd = -1;
  std::string* text = nullptr;
  size_t text_limit = 0;
  EVP_MD_CTX* digest = nullptr;
  bool too_large = false;
};

// libcurl treats a return value other than the number of bytes offered as a failure and stops the
// transfer, so returning 0 is how both the size limit and a write error are signalled.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->text) {
    // Checked before appending, so the text never exceeds the limit. The flag lets download tell
    // this stop from a failed write, which curl reports alike.
    if (sink->text->size() + n > sink->text_limit) return sink->too_large = true, 0;
    sink->text->append(data, n);
    return n;
  }
  // write may accept only part of the block, so the rest is offered again until all of it is
  // stored.
  for (size_t done = 0; done < n;) {
    const ssize_t w = ::write(sink->fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    done += size_t(w);
  }
  EVP_DigestUpdate(sink->digest, data, n);
  return n;
}

// GET `url` into `sink`; the error names the address and the reason.
Expected<void> download(const std::string& url, Sink& sink, std::chrono::seconds time_limit) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail("No se pudo descargar " + url + ": sin cliente HTTP");
  // curl writes its message here during the transfer, so the buffer must outlive the perform call.
  // It starts empty, which later shows whether there is a detailed message.
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  // The first address may be plain http, but a redirect is followed only to https.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Without this, the body of a 404 page would be stored and the transfer reported as successful.
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, long(time_limit.count()));
  curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, kMaxArchiveBytes);
  // Keeps curl from using signals for its timeouts, which matters in a program with several
  // threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  const CURLcode rc = curl_easy_perform(curl.get());
  if (rc == CURLE_OK) return {};
  if (sink.too_large) return fail("No se pudo descargar " + url + ": respuesta demasiado grande");
  return fail("No se pudo descargar " + url + ": " + (error[0] ? std::string(error) : curl_easy_strerror(rc)));
}

// Two lower-case digits per byte, high half first: 0xa5 gives "a5". Lower case must match what
// checksum_for returns, since the two are compared as text.
std::string hex(const unsigned char* bytes, unsigned n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

// The query is cut first so that a slash in it is not taken for a folder: "dir/pkg.tgz?x=/y" gives
// "pkg.tgz". Without any slash, npos + 1 wraps to 0 and the whole text is kept.
std::string last_part(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  return path.substr(path.find_last_of('/') + 1);
}

// All of standard output comes before standard error, so the order in time between the two is not
// kept. Empty lines are dropped.
Json output_lines(const CapturedRun& run) {
  Json lines = Json::array();
  for (const std::string* bytes : {&run.stdout_bytes, &run.stderr_bytes}) {
    const std::string text = to_utf8_lossy(*bytes);
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
  }
  return lines;
}

}  // namespace

OllamaInstallSettings ollama_install_settings() {
  OllamaInstallSettings s;
  s.archive_url = env_or("KELT_OLLAMA_ARCHIVE_URL", kArchiveUrl);
  s.checksum_url = env_or("KELT_OLLAMA_CHECKSUM_URL", kChecksumUrl);
  s.prefix = env_or("KELT_OLLAMA_PREFIX", (fs::path(home_folder().value_or("/")) / ".local").string());
  return s;
}

std::string checksum_for(std::string_view listing, std::string_view file_name) {
  while (!listing.empty()) {
    const size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t space = line.find_first_of(" \t");
    // A SHA-256 is 32 bytes, so 64 hex digits, and the first blank must stand at index 64. Lines
    // of another shape are skipped.
    if (space != 64) continue;
    std::string_view name = line.substr(space);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    // sha256sum marks binary mode with "*", and lists made with find often carry "./"; both are
    // removed before the names are compared.
    if (name.starts_with('*')) name.remove_prefix(1);
    if (name.starts_with("./")) name.remove_prefix(2);
    if (name != file_name) continue;
    std::string sum(line.substr(0, 64));
    bool is_hex = true;
    for (char& c : sum) {
      c = char(std::tolower(static_cast<unsigned char>(c)));
      is_hex = is_hex && std::isxdigit(static_cast<unsigned char>(c));
    }
    if (is_hex) return sum;
  }
  return "";
}

Result install_ollama(const OllamaInstallSettings& settings) {
  const std::string name = last_part(settings.archive_url);
  // The name becomes a file inside the scratch folder and the key into the checksum list, so it
  // has to be a real file name.
  if (name.empty() || name == "." || name == "..") return fail("Dirección del instalador no válida: " + settings.archive_url);
  KELT_TRY(scratch, ScratchFolder::make());

  std::string listing;
  Sink listing_sink{.text = &listing, .text_limit = kMaxListingBytes};
  KELT_CHECK(download(settings.checksum_url, listing_sink, std::chrono::seconds(60)));
  const std::string expected = checksum_for(listing, name);
  if (expected.empty()) return fail("La lista de sumas publicada no incluye " + name + "; no se instaló nada.");

  const fs::path archive = scratch.path() / name;
  // O_EXCL and O_NOFOLLOW make the open fail if anything, even a link, already has this name.
  const int fd = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail("No se pudo crear " + archive.string() + ": " + std::strerror(errno));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr);
  Sink archive_sink{.fd = fd, .digest = digest.get()};
  auto fetched = download(settings.archive_url, archive_sink, settings.time_limit);
  // Closed before either result is examined, so a failed download does not leak the descriptor,
  // and a late write error shown by close stops the install.
  const bool closed = ::close(fd) == 0;
  if (!fetched) return fail(fetched.error());
  if (!closed) return fail("No se pudo guardar " + name + ": " + std::strerror(errno));
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned sum_len = 0;
  EVP_DigestFinal_ex(digest.get(), sum, &sum_len);
  const std::string actual = hex(sum, sum_len);
  if (actual != expected)
    return fail("La suma SHA-256 de " + name + " no coincide con la publicada (esperada " + expected + ", obtenida " +
                actual + "); no se instaló nada.");

  // Unpacked beside the archive first, so a broken archive leaves the prefix untouched.
  const fs::path stage = scratch.path() / "stage";
  std::error_code ec;
  fs::create_directory(stage, ec);
  if (ec) return fail("No se pudo crear " + stage.string() + ": " + ec.message());
  SpawnOptions options;
  options.stdout_stream = StdStream::Pipe;
  options.stderr_stream = StdStream::Pipe;
  options.time_limit = std::chrono::minutes(10);
  // --no-same-owner makes the files belong to the user running tar, even for root, which would
  // otherwise restore the owners stored in the archive.
  auto run = run_captured({"tar", "-xzf", archive.string(), "-C", stage.string(), "--no-same-owner"}, options);
  if (!run) return fail("No se pudo ejecutar tar: " + run.error().text());
  Json result = Json::object();
  result["code"] = run->status.code ? Json(*run->status.code) : Json();
  result["lines"] = output_lines(*run);
  // An absent exit code also differs from 0, so a tar that ended without one returns here too. The
  // caller gets the code and output as a normal result, and nothing has been copied.
  if (run->status.code != 0) return result;

  // Files already in the prefix that the archive does not contain are left in place; links are
  // copied as links and not as the files they point to.
  fs::create_directories(settings.prefix, ec);
  if (!ec)
    fs::copy(stage, settings.prefix,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks, ec);
  if (ec) return fail("No se pudo copiar Ollama a " + settings.prefix + ": " + ec.message());
  result["lines"].push_back("Ollama quedó en " + (fs::path(settings.prefix) / "bin" / "ollama").string());
  return result;
}

Result install_ollama() { return install_ollama(ollama_install_settings()); }

}  // namespace kelt
