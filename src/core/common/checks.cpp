/*
 * Implements the shared text checks: an IPv4 test and its trimmed rewrite, a TRUE flag, an ASCII
 * letters-and-digits test, and a host-or-URL match. The host pattern is compiled with PCRE2 once,
 * on first use, and kept in a static for the rest of the run. Each match makes its own match data
 * and frees it.
 */
#include "core/common/checks.hpp"

#include "core/common/text.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace velmoran::checks {

bool isDottedIPv4(std::string_view s) {
    // A fifth field would leave "n.n" in the last one, which is not a number.
    auto fields = text::split(text::trim(s), '.');
    if (fields.size() != 4)
        return false;
    for (const auto &f : fields) {
        // The default -1 puts a field that does not read as a number outside 0..255, so it fails
        // like one out of range.
        int v = text::toIntDef(text::trim(f), -1);
        if (v < 0 || v > 255)
            return false;
    }
    return true;
}

std::string trimmedIPv4(std::string_view s) {
    if (!isDottedIPv4(s))
        return std::string(s);
    std::string out;
    for (const auto &f : text::split(text::trim(s), '.'))
        out += (out.empty() ? "" : ".") + text::trim(f);
    return out;
}

bool readTrue(std::string_view s) {
    return text::upper(text::trim(s)) == "TRUE";
}

bool isLettersAndDigits(std::string_view s) {
    for (char c : s) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok)
            return false;
    }
    return true;
}

namespace {
struct CodeDeleter {
    void operator()(pcre2_code *c) const { pcre2_code_free(c); }
};

const pcre2_code *hostPattern() {
    // If the compile fails, the stored pointer is null and matchesHostOrUrl refuses every text.
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        static const char pattern[] =
            R"(^((https?|ftp):\/\/)?((([\w-]+\.)+[a-zA-Z]{2,})|((\d{1,3}\.){3}\d{1,3}))(:\d{1,5})?(\/[^\s]*)?$)";
        int err = 0;
        PCRE2_SIZE off = 0;
        return std::unique_ptr<pcre2_code, CodeDeleter>(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern),
                                                                      PCRE2_ZERO_TERMINATED, PCRE2_CASELESS,
                                                                      &err, &off, nullptr));
    }();
    return code.get();
}
} // namespace

bool matchesHostOrUrl(std::string_view s) {
    const pcre2_code *code = hostPattern();
    if (!code)
        return false;
    pcre2_match_data *md = pcre2_match_data_create_from_pattern(code, nullptr);
    // The length is passed explicitly, so s need not end in a zero byte; a negative rc is either
    // no match or a match error, and both count as a refusal.
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, 0, md, nullptr);
    pcre2_match_data_free(md);
    return rc >= 0;
}

} // namespace velmoran::checks
