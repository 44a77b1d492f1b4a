/*
 * Turns version texts into comparable numbers and asks the maker's service over HTTP for the
 * latest one. Check_Version builds the service URL from the profile's software code.
 * fetchVersionAnswer fetches the body, and isNewerVersionAnswer compares it with the profile's own
 * version. Every failure on the way ends in false.
 */
#include "core/shell/version_check.hpp"

#include "core/common/text.hpp"

#include <curl/curl.h>

namespace velmoran::shell {

// Example: "Ver. 1.002" becomes "1.002", then the characters 1, 0, 0 and 2, giving 1002. The
// character at index 1 is skipped as the dot, so a single digit before it is assumed.
int Conv_Version(std::string_view version) {
    std::string v(version);
    if (size_t blank = v.find(' '); blank != std::string::npos)
        v = v.substr(blank + 1);
    v = text::trim(v);
    if (v.size() < 5)
        return -1;
    std::string digits{v[0], v[2], v[3], v[4]};
    if (!text::isInteger(digits))
        return -1;
    return text::toIntDef(digits, -1);
}

bool isNewerVersionAnswer(std::string_view answer, std::string_view localVersion) {
    std::string trimmed = text::trim(answer);
    std::string up = text::upper(trimmed);
    // An empty answer or the service's zero version means there is no newer release. An equal
    // version also answers false, since the comparison is strict.
    if (up.empty() || up == "VER. 0.000")
        return false;
    int local = Conv_Version(localVersion);
    int remote = Conv_Version(trimmed);
    return local != -1 && remote != -1 && local < remote;
}

std::string versionServiceUrl(std::string_view softwareCode) {
    return makerUrl("/home/download/GetversionSW.asp?nomesw=" + std::string(softwareCode));
}

namespace {
size_t collect(char *data, size_t size, size_t count, void *user) {
    auto *out = static_cast<std::string *>(user);
    // The answer is one short line; refuse anything large.
    if (out->size() + size * count > 64 * 1024)
        return 0;
    out->append(data, size * count);
    return size * count;
}
} // namespace

std::string fetchVersionAnswer(const std::string &url) {
    // The function-local static runs curl's global initialisation once per process. A failed
    // initialisation is remembered, and every later call then returns empty.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return {};
    CURL *curl = curl_easy_init();
    if (!curl)
        return {};
    std::string body;
    curl_slist *headers =
        curl_slist_append(nullptr, "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // With FAILONERROR, an HTTP status of 400 or more fails the transfer, so an error page is
    // never taken for a version.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK ? body : std::string();
}

bool Check_Version(const Profile &profile, const std::string &url) {
    std::string answer = fetchVersionAnswer(url.empty() ? versionServiceUrl(profile.softwareCode) : url);
    return isNewerVersionAnswer(answer, profile.softwareVersion);
}

} // namespace velmoran::shell
