/*
 * Answers both project calls with a failure naming the call, whatever the arguments are.
 */
#include "project/indexer.h"
#include "project/search.h"

namespace kelt {
Result index_project(const std::string&) { return fail("index_project: not available yet"); }
Result search_in_project(const std::string&, const std::string&) { return fail("search_in_project: not available yet"); }
}  // namespace kelt
