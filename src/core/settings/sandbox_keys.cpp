/*
 * Locates an ssh-keygen executable and drives it to write a new key pair into a folder the user
 * picks, returning the public key text. generateSandboxKeys asks its questions first, deletes any
 * old key files, runs the generator through runHidden with a time limit, and only then polls for
 * the public key file, so a key reaching the caller was written by this run.
 */
#include "core/settings/sandbox_keys.hpp"

#include "core/common/files.hpp"
#include "core/common/process.hpp"
#include "core/common/text.hpp"

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velmoran::settings {

namespace fs = std::filesystem;

namespace {

bool isExecutableFile(const fs::path &p) {
    std::error_code ec;
    // The execute-permission test uses the calling process's rights; a directory or a missing file
    // already fails at is_regular_file.
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

/// Runs program with args (no shell), its own process group, standard
/// streams on /dev/null; waits at most limit, then stops it. False when it
/// could not be started.
bool runHidden(const fs::path &program, const std::vector<std::string> &args,
               std::chrono::milliseconds limit) {
    pid_t pid = 0;
    int rc = process::spawn(program, args, true, pid);
    if (rc != 0)
        return false;

    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // Polls every 5 ms rather than blocking so the deadline can be enforced; on timeout the
    // negative pid signals the whole process group, and the second waitpid reaps the child.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // True means only that the generator started, even if it was killed; the caller decides by
    // whether the public key file appears.
    return true;
}

} // namespace

fs::path findKeyGenerator(const fs::path &keysFolder, std::string_view searchPath) {
    if (!keysFolder.empty())
        for (const char *name : {"ssh-keygen", "ssh-keygen.exe"})
            if (isExecutableFile(keysFolder / name))
                return keysFolder / name;
#ifndef _WIN32
    // Empty PATH entries are skipped, so the current directory is never searched through them.
    for (const std::string &dir : text::split(searchPath, ':'))
        if (!dir.empty() && isExecutableFile(fs::path(dir) / "ssh-keygen"))
            return fs::path(dir) / "ssh-keygen";
#else
    (void)searchPath;
#endif
    return {};
}

std::vector<std::string> keyGeneratorArguments(const fs::path &folder) {
    return {"-t", "ed25519", "-C", "sandbox", "-f", (folder / "id_rsa").string(), "-N", "", "-b", "256"};
}

std::optional<std::string> generateSandboxKeys(Prompts &prompts,
                                               const std::function<std::string(int)> &textOf,
                                               const std::string &currentKey, const fs::path &generator,
                                               const KeygenTiming &timing, const fs::path &startFolder) {
    // A whitespace-only key counts as empty and skips the question; No and Cancel both abort.
    if (!text::trim(currentKey).empty() && prompts.askYesNoCancel(textOf(901)) != Prompts::Answer::Yes)
        return std::nullopt;
    auto picked = prompts.pickFolder({}, files::toUtf8(startFolder));
    // The folder is asked for before a missing generator is noticed, so the picker still opens in
    // that case.
    if (!picked || generator.empty())
        return std::nullopt;
    const fs::path folder = files::u8path(*picked);
    const fs::path privateKey = folder / "id_rsa", publicKey = folder / "id_rsa.pub";
    std::error_code ec;
    if (fs::exists(privateKey, ec) || fs::exists(publicKey, ec)) {
        if (!prompts.confirm(textOf(902)))
            return std::nullopt;
        // Old files are removed so that the existence poll below can only find a public key
        // written by this run; removal errors are ignored.
        fs::remove(privateKey, ec);
        fs::remove(publicKey, ec);
    }
    if (!runHidden(generator, keyGeneratorArguments(folder), timing.runLimit))
        return std::nullopt;
    // With the default timing the file is looked for 11 times, 10 ms apart, after the generator
    // ends, about 110 ms in all; a read error ends the search at once.
    for (int i = 0; i < timing.polls; ++i) {
        if (fs::exists(publicKey, ec)) {
            try {
                return files::readFile(publicKey);
            } catch (const files::FileError &) {
                return std::nullopt;
            }
        }
        std::this_thread::sleep_for(timing.pollStep);
    }
    return std::nullopt;
}

} // namespace velmoran::settings
