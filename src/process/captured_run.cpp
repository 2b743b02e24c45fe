/*
 * Pipes both outputs whatever the options say, and drains them before waiting, since a child
 * blocked on a full pipe would never exit.
 */
#include "process/captured_run.h"

namespace kelt {

std::expected<CapturedRun, SpawnError> run_captured(const std::vector<std::string>& argv, SpawnOptions options) {
  options.stdout_stream = StdStream::Pipe;
  options.stderr_stream = StdStream::Pipe;
  auto child = spawn_process(argv, options);
  if (!child) return std::unexpected(child.error());
  child->close_stdin();
  CapturedRun run;
  const int read_error = child->drain([&run](OutputStream stream, std::string_view bytes) {
    (stream == OutputStream::Stdout ? run.stdout_bytes : run.stderr_bytes).append(bytes);
  });
  run.status = child->wait();
  // Checked after wait(), so the child is reaped even when reading failed; the partial output is
  // then dropped.
  if (read_error) return std::unexpected(SpawnError{false, read_error});
  return run;
}

}  // namespace kelt
