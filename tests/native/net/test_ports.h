#pragma once
#include "../../support/ports.h"
using kelt::test::closed_loopback_port;
using kelt::test::LoopbackListener;
