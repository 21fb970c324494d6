#include "Report.h"

#include "../common/Clock.h"
#include "../common/Json.h"

namespace {

// Every entry has every key, null where it does not apply, so readers need no special cases.
std::string ChildJson(std::size_t index, const Child& c) {
    JsonObject o;
    o.Num("index", static_cast<long long>(index))
        .Num("offset", c.entry.offsetMs)
        .Str("cmdline", c.entry.cmdline)
        .Boolean("started", c.started)
        .Boolean("created", c.created);
    if (c.started) {
        o.Real("t_start", c.tStart);
    } else {
        o.Null("t_start");
    }
    if (c.created) {
        o.Null("error").Num("pid", c.pid);
    } else {
        o.Num("error", c.error).Null("pid");
    }
    o.Boolean("running", c.created && !c.exited).Boolean("killed", c.killed);
    if (c.exited) {
        o.Num("exit_code", c.exitCode).Real("t_end", c.tEnd);
    } else {
        o.Null("exit_code").Null("t_end");
    }
    return o.Text();
}

}  // namespace

std::string ReportJson(const std::vector<Child>& children, const LaunchOptions& options, double t0,
                       bool timedOut) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < children.size(); ++i) items.push_back(ChildJson(i, children[i]));
    JsonObject out;
    out.Real("t0", t0)
        .Num("timeout_ms", options.timeoutMs)
        .Boolean("timed_out", timedOut)
        .Raw("processes", JsonArray(items))
        .Real("t_done", QpcMs());
    return out.Text();
}
