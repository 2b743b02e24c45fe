#pragma once
// The program's compiled-in configuration, checked before any window exists.
#include <string>

#include "common/result.h"
#include "host/resources.h"

namespace kelt {

inline constexpr const char* kProductName = "kelt-code";
inline constexpr const char* kVersion = "1.0.0";
inline constexpr const char* kAppId = "com.quillfen-code.app";
inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kWindowTitle = "KELT DUZE";
inline constexpr int kWindowWidth = 1200;
inline constexpr int kWindowHeight = 800;
inline constexpr const char* kAppOrigin = "app://localhost";

struct AppConfig {
  std::string start_url;  // app://localhost/index.html, or the development server's address
  std::string origin;     // the only origin whose top document gets the bridge
  std::string data_dir;   // persistent web storage (local storage survives restarts)
  std::string cache_dir;
  std::string companion_url;  // handed to the page and named in its content security policy
  bool automation = false;
};

// `dev_url` (may be null): a development server on the loopback host replacing the compiled-in files.
Expected<AppConfig> build_app_config(const ResourceStore& resources, const char* dev_url, bool automation);

// "http://127.0.0.1:1420/x" → "http://127.0.0.1:1420"; fails unless plain HTTP on a loopback name with a port.
Expected<std::string> loopback_dev_origin(std::string_view url);

}  // namespace kelt
