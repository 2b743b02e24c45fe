#pragma once
// The path helpers live in common/path_parts.h; this name stays for the file commands that include it.
#include "common/path_parts.h"
