#pragma once
#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <string>

namespace kelt {

// The web process renders model output, so it runs under WebKit's bubblewrap sandbox wherever
// the machine allows it. Whether it does is only known by trying: a user namespace can be
// refused by sysctls, by a container's seccomp filter or by AppArmor. The trial runs bwrap
// once, started early so that it overlaps GTK's start-up.
class WebSandboxProbe {
 public:
  WebSandboxProbe();  // starts the trial
  ~WebSandboxProbe();
  WebSandboxProbe(const WebSandboxProbe&) = delete;
  WebSandboxProbe& operator=(const WebSandboxProbe&) = delete;

  // Waits for the trial and turns the sandbox on, or says on standard error why the web process
  // runs without it. Call before the context's first web view.
  void apply(WebKitWebContext* context);

 private:
  std::string wait_for_reason();  // empty when the sandbox can run

  pid_t pid_ = -1;
  std::string reason_;  // known before any trial
};

}  // namespace kelt
