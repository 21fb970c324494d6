// messagebox CAPTION TEXT [TYPE]: a real MessageBoxW for the dialog readers to find and answer;
// reports the button that closed it.
#include <windows.h>

#include <cstdint>

#include "../common/Clock.h"
#include "../common/Json.h"
#include "../common/Numbers.h"
#include "WinTool.h"

int MessageBoxCommand(const ToolContext& ctx, const Args& args) {
    std::uint32_t type = MB_OK;
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && !ParseU32(args[2], type)))
        return kBadUsage;
    int answer = MessageBoxW(nullptr, args[1].c_str(), args[0].c_str(), type);
    JsonObject o;
    o.Num("answer", answer).Real("t", QpcMs());
    return Finish(Emit(ctx, o.Text()));
}
