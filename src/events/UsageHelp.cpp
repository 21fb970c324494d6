#include "events/UsageHelp.h"

namespace tipball {

std::u16string NotepadCommand(std::u16string_view windowsFolder) {
    if (windowsFolder.empty()) return {};
    std::u16string path(windowsFolder);
    if (path.back() != u'\\') path += u'\\';  // the root comes with its backslash
    path += u"Notepad.exe";
    // Unquoted, CreateProcess would try "C:\My" first for "C:\My Windows\Notepad.exe".
    if (path.find_first_of(u" \t") != std::u16string::npos) path = u'"' + path + u'"';
    return path;
}

std::u16string UsageHelpText() {
    std::u16string text;
    text += u"\r\n\r\n";
    text += u"参数格式:\r\n";
    text +=
        u"[ShowsTime];;[Title[#@TitleIcoType]];;Text;;[ClickRun_FilePath[##]];;"
        u"[TrayIco_FilePath]\r\n\r\n";
    text += u"ShowsTime         气泡显示时间 单位Ms\r\n";
    text += u"Text              内容(支持 \\n 回车转义符)\r\n";
    text += u"Title             标题\r\n";
    text +=
        u"TitleIcoType      标题图标类型\u30000:无图标、1:询问图标、2:感叹图标、3:错误图标、"
        u"4:同托盘图标\r\n";
    text += u"ClickRun_FilePath 鼠标正键点击气泡后 运行的外部程序\r\n";
    text += u"##                隐藏运行点击气泡后的外部程序\r\n";
    text += u"TrayIco_FilePath  自定义托盘图标文件路径\u3000(支持XP样式的 .Ico图标!)\r\n\r\n";
    text += u"注:   \"[ ]\"       中为可选参数、参数分隔符为两个西文半角的分号\r\n\r\n\r\n";
    text +=
        u"各项参数的缺省值: 标题图标为提示图标、显示7000ms、无托盘图标、无点击气泡后执行的命令"
        u"\r\n\r\n\r\n";
    text += u"调用举例:\r\n";
    text += u"\"程序路径\"  9000;;Quillmere工作组#@2;;By J_wendle\\n";
    text += kContactLine;
    text += u"\\n\\n点击我 打开记事本;;%Windir%\\Notepad.exe";
    return text;
}

}  // namespace tipball
