#pragma once
// Times of tasks as the routes show and store them.
#include <string>
#include <string_view>

#include "cron.h"
#include "database.h"
#include "services.h"

namespace companion {

// The name of the time zone schedules run in ("Europe/Madrid", "UTC").
std::string schedule_zone_name(Services& services);
// When a task with this schedule fires next from now, in ms as stored, or NULL when never.
SqlValue next_run_value(Services& services, const CronSchedule& schedule);

}  // namespace companion
