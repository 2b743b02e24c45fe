#pragma once

namespace kelt::project {

// git's wildmatch: `*`, `?`, `**`, bracket classes with ranges, `!`/`^` negation and
// [:name:] classes, backslash escapes. With `pathname` set, `*`, `?` and classes never
// match '/', and `**` between slashes spans folders. Both strings are NUL-terminated.
bool wildmatch(const char* pattern, const char* text, bool pathname);

}  // namespace kelt::project
