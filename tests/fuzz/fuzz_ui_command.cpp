// Feeds arbitrary argument texts through the engine's command path at several reply capacities
// and checks what every caller relies on: the code is one the commands answer with, "ok" agrees
// with it, the reply is one complete JSON object (or, where not even the short failure fits, the
// empty text), and nothing lands past the buffer.
// Byte 0 picks the capacity and whether the texts go in with their length (a U+0000 inside is
// then refused) or as C strings; the rest is read as UTF-16 units, up to four command texts
// separated by U+FFFF, run in order (so that "settings" can set what "opendir" makes).
// Every input starts from a fresh user, and every folder the engine makes stays inside a scratch
// folder this harness owns.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <string_view>
#include <vector>

#include "engine/engine_state.h"
#include "engine/json_reply.h"
#include "engine/run_ui_command.h"
#include "engine/settings_store.h"
#include "engine/snap_settings.h"
#include "imaging/directory_chain.h"
#include "tests/fuzz/json_check.h"

namespace {

constexpr int kRunnerCapacity = 262144;

void Fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// The reply starts {"ok":true or {"ok":false.
bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

static std::string& ScratchFolder() {
    static std::string folder;
    return folder;
}

// libFuzzer leaves by exit(), also after a finding: the scratch folder goes with the process.
static void RemoveScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolder(), ignored);
}

// The harness works inside its scratch folder, so libFuzzer's own paths are fixed first: corpus
// folders given relative to where it was started become full paths, and findings are written
// there (not into the scratch folder, which goes when the process ends).
static void KeepPathsOutsideScratch(int* argc, char*** argv) {
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    const std::filesystem::path started = std::filesystem::current_path();
    bool artifactPrefixGiven = false;
    for (int i = 0; i < *argc; ++i) {
        std::string text = (*argv)[i];
        if (text.rfind("-artifact_prefix=", 0) == 0)
            artifactPrefixGiven = true;
        if (i > 0 && !text.empty() && text[0] != '-' && text[0] != '/')
            text = (started / text).string();
        texts.push_back(std::move(text));
    }
    if (!artifactPrefixGiven)
        texts.push_back("-artifact_prefix=" + started.string() + "/");
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = pointers.data();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    KeepPathsOutsideScratch(argc, argv);
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/glimtak-fuzz-ui-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        std::perror("scratch folder");
        std::abort();
    }
    setenv("TEMP", pattern.c_str(), 1);
    Glimtak::ConfineFolderCreation(pattern.c_str());
    ScratchFolder() = pattern;
    std::atexit(RemoveScratchFolder);
    return 0;
}

static void CheckOneCommand(const std::u16string& args, int capacity, bool withLength) {
    std::vector<char16_t> out(static_cast<std::size_t>(capacity) + 1, u'#');
    char16_t* buffer = capacity > 0 ? out.data() : nullptr;
    const int code = withLength ? Glimtak::RunUiCommandText(args, buffer, capacity)
                                : Glimtak::RunUiCommand(args.c_str(), buffer, capacity);
    if (code != 0 && code != 2 && code != 3)
        Fail("exit code outside 0, 2, 3");
    if (out[static_cast<std::size_t>(capacity)] != u'#')
        Fail("written past the buffer");
    if (capacity == 0)
        return;

    std::size_t length = 0;
    while (length < static_cast<std::size_t>(capacity) && out[length] != 0)
        ++length;
    if (length == static_cast<std::size_t>(capacity))
        Fail("reply not terminated inside the buffer");
    const std::u16string_view reply(out.data(), length);
    if (reply.empty()) {
        if (static_cast<std::size_t>(capacity) > Glimtak::kReplyTooLong.size())
            Fail("empty reply although the short failure fits");
        if (code != Glimtak::kReplyTooLongCode)
            Fail("empty reply with another code than the reply-too-long one");
        return;
    }
    if (!GlimtakFuzz::JsonCheck(reply).IsOneValue())
        Fail("reply is not one JSON value");
    const bool ok = StartsWith(reply, u"{\"ok\":true");
    if (!ok && !StartsWith(reply, u"{\"ok\":false,\"message\":\""))
        Fail("reply does not start with the ok member");
    if (ok != (code == 0))
        Fail("\"ok\" disagrees with the exit code");
    // Stored texts are bounded, so a reply always fits the runner's buffer.
    if (capacity == kRunnerCapacity && reply == Glimtak::kReplyTooLong)
        Fail("a reply outgrew the runner's buffer");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const int kCapacities[] = {0, 1, 2, 17, 33, 64, 300, kRunnerCapacity};
    const int capacity = kCapacities[data[0] % 8];
    const bool withLength = (data[0] & 0x80) != 0;
    std::u16string units;
    for (std::size_t i = 1; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

    // A fresh user for every input: nothing stored, nothing loaded, no capture, and none of the
    // folders an earlier input made.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    Glimtak::ClearStoredSettings();
    Glimtak::ForgetLoadedSettings();
    Glimtak::Engine().settings = Glimtak::SnapSettings{};
    Glimtak::ForgetCurrentImage(Glimtak::Engine());

    std::size_t start = 0;
    for (int command = 0; command < 4 && start <= units.size(); ++command) {
        std::size_t end = units.find(u'\xFFFF', start);
        if (end == std::u16string::npos)
            end = units.size();
        CheckOneCommand(units.substr(start, end - start), capacity, withLength);
        start = end + 1;
    }
    return 0;
}
