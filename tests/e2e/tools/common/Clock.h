// One clock for every tool: QueryPerformanceCounter in milliseconds. Under Wine it is
// system-wide, so times taken by the launcher and the stand-in shell compare directly.
#pragma once

double QpcMs();
