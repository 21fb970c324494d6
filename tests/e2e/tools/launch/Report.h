// The launcher's RESULTFILE: when it started and ended, and what became of every child.
#pragma once

#include <string>
#include <vector>

#include "Options.h"
#include "Schedule.h"

std::string ReportJson(const std::vector<Child>& children, const LaunchOptions& options, double t0,
                       bool timedOut);
