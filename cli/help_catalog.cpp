#include "cli/help_catalog.h"

namespace Glimtak {
namespace {

// The usage lines keep their descriptions in the 41st column.
constexpr char16_t kGlimtakManual[] =
    u"Glimtak · 截图\n"
    u"全屏/窗口/区域截图，放大镜取色，标注（箭头/方框/文字/马赛克），PNG/JPEG/BMP 输出。\n"
    u"\n"
    u"用法\n"
    u"  Glimtak.exe                           打开图形界面（托盘常驻）\n"
    u"  Glimtak.exe --help                    显示本手册（/? /help -h 等效）\n"
    u"\n"
    u"说明\n"
    u"  纯界面工具：全局热键起截，截完直接进标注；保存目录在设置里选。\n";

constexpr HelpCommand kGlimtakCommands[] = {
    {u"open", u"", u"打开截图工具", 0},
};

constexpr HelpEntry kEntries[] = {
    {u"Glimtak.exe", u"Glimtak", u"媒体", u"截图与标注", kGlimtakManual, kGlimtakCommands,
     static_cast<int>(sizeof(kGlimtakCommands) / sizeof(kGlimtakCommands[0]))},
};

}  // namespace

const HelpCatalog& GetHelpCatalog() {
    // A function-local static: initialised once, safely, on first use.
    static const HelpCatalog catalog{kEntries,
                                     static_cast<int>(sizeof(kEntries) / sizeof(kEntries[0]))};
    return catalog;
}

}  // namespace Glimtak
