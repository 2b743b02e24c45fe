#include "models/model_commands.h"

// Placeholders until local model discovery, the machine profile and the probes land.
namespace kelt {
namespace {
Result not_available(const char* name) { return fail(std::string(name) + ": not available yet"); }
}  // namespace

Result scan_gguf_models(const std::optional<std::vector<std::string>>&) { return not_available("scan_gguf_models"); }
Result get_system_specs() { return not_available("get_system_specs"); }
Result set_ollama_path(const std::string&) { return not_available("set_ollama_path"); }
Result scan_ai_provider(const std::string&) { return not_available("scan_ai_provider"); }
Result test_mongo_connection(const std::string&) { return not_available("test_mongo_connection"); }

}  // namespace kelt
