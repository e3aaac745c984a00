/*
 * Adapts the wide-text call to the char16_t one: the command writes into a temporary buffer of the
 * same capacity, and the reply is copied back up to and including its terminator.
 */
#include "engine/run_ui_command.h"

#include <string>

#include "common/wide_text_win.h"

namespace Glimtak {

int RunUiCommand(const wchar_t* args, wchar_t* out, int capacity) {
    const std::u16string text = FromWide(args);
    // Without a usable out the command still runs and its code is returned.
    const bool wantsReply = out != nullptr && capacity > 0;
    std::u16string reply(wantsReply ? static_cast<std::size_t>(capacity) : 0, u'\0');
    const int code = RunUiCommand(text.c_str(), wantsReply ? reply.data() : nullptr, capacity);
    if (wantsReply) {
        for (int i = 0; i < capacity; ++i) {
            out[i] = static_cast<wchar_t>(reply[static_cast<std::size_t>(i)]);
            if (reply[static_cast<std::size_t>(i)] == 0)
                break;
        }
    }
    return code;
}

}  // namespace Glimtak
