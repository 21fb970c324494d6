#pragma once

#include <rapidcheck.h>

#include "search/Schedule.h"

namespace tipball::search {

// A draw from the whole range whatever the size rapidcheck runs at: a schedule's times and
// counts should not shrink just because the run is young.
template <typename T>
rc::Gen<T> Uniform(T min, T max) {
    return rc::gen::resize(100, rc::gen::inRange<T>(min, max));
}

// Schedules drawn with weights: the roads and happenings that have gone wrong before come more
// often. Each shrinks towards fewer happenings, earlier times and the first call of a kind.
// Every schedule runs in the given system code page.
rc::Gen<Schedule> Schedules(unsigned codePage = 936);

}  // namespace tipball::search
