#pragma once
// The engine as the host runs it, for Windows test programs: every command on one long-lived
// worker thread (the encoder sets up COM once, for that thread) while the test's own thread
// pumps the messages of its windows and does what the user does meanwhile.

#include <functional>
#include <string>

namespace Glimtak::Testing {

struct EngineReply {
    int code = -1;
    std::string text;  // UTF-8
};

// RunUiCommand on the calling thread, with a reply buffer as large as the host's.
EngineReply RunUiCommandHere(const std::wstring& command);

// Runs command on the worker, calls during() and pumps messages until the reply comes. A command
// still waiting for the user after a minute is cancelled with Escape, so a lost gesture fails the
// test instead of hanging it.
EngineReply RunEngineWhilePumping(const std::wstring& command,
                                  const std::function<void()>& during = {});

// The value of member name in a flat JSON reply: a string's characters unescaped, or the text
// of another value; empty when it is missing.
std::string JsonMember(const std::string& json, const std::string& name);

}  // namespace Glimtak::Testing
