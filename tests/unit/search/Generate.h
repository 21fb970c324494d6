#pragma once

#include <rapidcheck.h>

#include "search/Schedule.h"

namespace tipball::search {

// Schedules drawn with weights: the roads and happenings that have gone wrong before come more
// often. Each shrinks towards fewer happenings, earlier times and the first call of a kind.
// Every schedule runs in the given system code page.
rc::Gen<Schedule> Schedules(unsigned codePage = 936);

}  // namespace tipball::search
