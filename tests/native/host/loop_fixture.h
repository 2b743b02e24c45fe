#pragma once
#include "../../support/loop_thread.h"  // IWYU pragma: export
