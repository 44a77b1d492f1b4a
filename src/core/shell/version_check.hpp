#pragma once
// Asks the maker's version service whether a newer configurator exists.

#include "core/shell/profile.hpp"

#include <string>
#include <string_view>

namespace velmoran::shell {

/// Numeric form of a version: the text after the first blank (the whole text
/// without one), trimmed; its characters 1, 3, 4 and 5 joined ("1.002" -> 1002).
/// -1 when that is not a number or the text is too short.
int Conv_Version(std::string_view version);

/// Decides on the service's answer: yes when it names a version newer than local.
bool isNewerVersionAnswer(std::string_view answer, std::string_view localVersion);

/// URL of the version service for a software code.
std::string versionServiceUrl(std::string_view softwareCode);

/// Sends the request (HTTP/1.0 GET, bounded: connect 3 s, total 5 s) and returns
/// the answer body; empty on any failure. Blocks the calling thread.
std::string fetchVersionAnswer(const std::string &url);

/// Full check for a profile; any failure answers false. `url` overrides the
/// service address (empty = the maker's service).
bool Check_Version(const Profile &profile, const std::string &url = {});

} // namespace velmoran::shell
