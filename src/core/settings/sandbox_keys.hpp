#pragma once
// New SSH key pair for the programmable unit's sandbox, made by an external
// OpenSSH-compatible ssh-keygen; the public key line goes into ParGen.xml.

#include "core/common/prompts.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::settings {

/// The key generator: ssh-keygen (or ssh-keygen.exe) in the keys folder,
/// else, where the platform has one, ssh-keygen found along searchPath (a
/// PATH-style list). Empty when there is none.
std::filesystem::path findKeyGenerator(const std::filesystem::path &keysFolder, std::string_view searchPath);

/// Arguments handed to the generator for a key written to folder/id_rsa.
std::vector<std::string> keyGeneratorArguments(const std::filesystem::path &folder);

/// How long generation may take. Tests shorten it.
struct KeygenTiming {
    std::chrono::milliseconds runLimit{10000}; ///< the generator is stopped after this
    int polls = 11;                            ///< then id_rsa.pub is looked for this often
    std::chrono::milliseconds pollStep{10};
};

/// "Generate New SSH Keys": asks before replacing a key already shown (901)
/// and keys already in the chosen folder (902), runs the generator without a
/// shell and returns the new public key file's whole content; nullopt leaves
/// the box as it was (refused, cancelled, no generator, no key produced).
/// The folder picker starts in startFolder (the project's).
/// User-interface thread; blocks while the generator runs.
std::optional<std::string>
generateSandboxKeys(Prompts &prompts, const std::function<std::string(int)> &textOf,
                    const std::string &currentKey, const std::filesystem::path &generator,
                    const KeygenTiming &timing = {}, const std::filesystem::path &startFolder = {});

} // namespace velmoran::settings
