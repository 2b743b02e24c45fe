/*
 * Prints startup times on stderr, counted from the kernel's start of the process and not from
 * main. Phase marks and the view's load events share one elapsed-time function. When loading
 * finishes, a script asks the page for its first contentful paint, which comes back as wall-clock
 * time and is set against the process start on that same clock.
 */
#include "desktop/startup_trace.h"

#include "common/file_reader.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

namespace kelt {
namespace {

double now_ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The process's start on the boot-time clock (clock-tick resolution), from /proc/self/stat.
double process_start_boot_ms() {
  const auto read = read_whole_file("/proc/self/stat");
  // The command name stands in parentheses and may itself contain spaces or ')', so fields are
  // counted from the last one. A failed read answers 0, and times then count from boot.
  if (!read || read->rfind(')') == std::string::npos || read->rfind(')') + 2 > read->size()) return 0;
  const std::string& stat = *read;
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  // The text after the parenthesis starts at field 3, so the twentieth word read is field 22. At
  // 100 ticks a second, 12345 becomes 123450 ms.
  for (int i = 0; i < 20 && fields >> field;) ++i;  // field 22 of the line: starttime
  return std::strtod(field.c_str(), nullptr) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The start is read on the first call and kept. CLOCK_BOOTTIME includes time spent suspended, as
// starttime does, so the two can be subtracted.
double since_start_ms() {
  static const double start = process_start_boot_ms();
  return now_ms(CLOCK_BOOTTIME) - start;
}

// Wall-clock time of the process start, to set against the page's performance.timeOrigin.
double process_start_wall_ms() { return now_ms(CLOCK_REALTIME) - since_start_ms(); }

// Runs as the body of an async function. `buffered` also delivers a paint recorded before the
// observer was set up, so none slips between the lookup and the wait; adding timeOrigin turns page
// time into epoch milliseconds.
constexpr const char* kFirstPaintScript = R"(
  const seen = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
  if (seen) return performance.timeOrigin + seen.startTime;
  return await new Promise((resolve) => new PerformanceObserver((list) => {
    const e = list.getEntries().find((x) => x.name === 'first-contentful-paint');
    if (e) resolve(performance.timeOrigin + e.startTime);
  }).observe({ type: 'paint', buffered: true }));)";

void on_first_paint(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    std::fprintf(stderr, "startup first-contentful-paint unknown: %s\n", error->message);
    g_error_free(error);
    return;
  }
  // Both sides are epoch milliseconds: a paint at 1700000000850 with the process started at
  // 1700000000000 prints 850.
  std::fprintf(stderr, "startup first-contentful-paint %.0f\n", jsc_value_to_double(value) - process_start_wall_ms());
  g_object_unref(value);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // Indexed by the WebKitLoadEvent value, 0 for started to 3 for finished, so the names must keep
  // the enum's order.
  static const char* const names[] = {"load-started", "load-redirected", "load-committed", "load-finished"};
  startup_mark(names[event]);
  if (event == WEBKIT_LOAD_FINISHED)
    webkit_web_view_call_async_javascript_function(view, kFirstPaintScript, -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_first_paint, nullptr);
}

}  // namespace

bool startup_trace_enabled() {
  // Looked up once; the variable counts as set even when its value is empty.
  static const bool enabled = std::getenv("KELT_STARTUP_TRACE") != nullptr;
  return enabled;
}

void startup_mark(const char* phase) {
  if (startup_trace_enabled()) std::fprintf(stderr, "startup %s %.0f\n", phase, since_start_ms());
}

void trace_view_startup(WebKitWebView* view) {
  if (!startup_trace_enabled()) return;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, int, gpointer) {
                     startup_mark("web-process-terminated");
                   }), nullptr);
}

}  // namespace kelt
