#include "core/common/json.hpp"

#include "core/common/text.hpp"

#include <cstdio>

namespace velmoran::json {

Value &Value::add(std::string key, Value v) {
    // std::get throws std::bad_variant_access when the value is not an object; the pair is always
    // appended, so duplicate keys are kept in insertion order.
    auto &o = std::get<Object>(m_v);
    o.emplace_back(std::move(key), std::move(v));
    return o.back().second;
}

Value &Value::push(Value v) {
    auto &a = std::get<Array>(m_v);
    a.push_back(std::move(v));
    return a.back();
}

long long wholeNumber(std::string_view s) {
    // Fractions, exponents, negatives and texts longer than 18 digits give -1, which keeps the
    // value below 10^18 so the loop cannot overflow: "120" gives 120, "1e3" gives -1.
    if (!isNumber(s) || s.find_first_of(".eE-") != std::string_view::npos || s.size() > 18)
        return -1;
    long long v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

bool isNumber(std::string_view s) {
    std::size_t i = 0;
    auto digit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    if (i < s.size() && s[i] == '-')
        ++i;
    if (!digit(i))
        return false;
    // A leading 0 ends the integer part, so "012" fails the final length check while "0.5" goes
    // on.
    if (s[i] == '0')
        ++i;
    else
        while (digit(i))
            ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        // A fraction needs at least one digit, so "1." fails.
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        // The exponent sign is optional but digits are required: "1e+5" passes, "1e" fails.
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    // Trailing characters fail, as in "12a"; an empty text already failed the first digit check.
    return i == s.size();
}

namespace {
void appendEscape(std::string &out, unsigned unit) {
    char buf[16]; // room for any unsigned, though a UTF-16 unit needs 4 digits
    std::snprintf(buf, sizeof buf, "\\u%04X", unit);
    out += buf;
}

/// Appends the literal of utf8; plain ASCII text goes straight through.
void quoteTo(std::string &out, std::string_view utf8) {
    out += '"';
    bool ascii = true;
    // Pure ASCII text skips the UTF-8 decoding below.
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    auto put = [&out](char32_t cp) {
        switch (cp) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Control characters and every code point from 0x80 up are escaped, so the output is
            // ASCII; 0x7F passes through unescaped.
            if (cp < 0x20 || (cp > 0x7F && cp < 0x10000)) {
                appendEscape(out, unsigned(cp));
            } else if (cp >= 0x10000) {
                char32_t v = cp - 0x10000;
                appendEscape(out, unsigned(0xD800 + (v >> 10)));
                appendEscape(out, unsigned(0xDC00 + (v & 0x3FF)));
            } else {
                out.push_back(char(cp));
            }
        }
    };
    if (ascii) {
        for (char c : utf8)
            put(char32_t(static_cast<unsigned char>(c)));
    } else {
        for (char32_t cp : text::toCodePoints(utf8))
            put(cp);
    }
    out += '"';
}

} // namespace

std::string quote(std::string_view utf8) {
    std::string out;
    quoteTo(out, utf8);
    return out;
}

std::string Value::Path::text() const {
    // Joins the chain from the root, members with '.' and elements with [i]: items, then 2, then
    // name gives items[2].name, and a top-level element gives [2].
    std::string up = parent ? parent->text() : std::string();
    if (member.empty())
        return up + "[" + std::to_string(index) + "]";
    return up.empty() ? std::string(member) : up + "." + std::string(member);
}

void Value::dumpTo(std::string &out, const Path *path) const {
    if (std::holds_alternative<Null>(m_v)) {
        out += "null";
    } else if (auto b = std::get_if<bool>(&m_v)) {
        out += *b ? "true" : "false";
    } else if (auto n = std::get_if<Number>(&m_v)) {
        // A number text is checked only here, so an invalid one surfaces on dump with its path,
        // such as items[2].price.
        if (!isNumber(n->text))
            throw NumberError(path ? path->text() : std::string(), n->text);
        out += n->text;
    } else if (auto s = std::get_if<std::string>(&m_v)) {
        quoteTo(out, *s);
    } else if (auto a = std::get_if<Array>(&m_v)) {
        out += '[';
        for (std::size_t i = 0; i < a->size(); ++i) {
            if (i)
                out += ',';
            // Each Path link lives on the stack of its recursive call and points to its parent's,
            // so the chain is valid only during the dump.
            Path at{path, {}, i};
            (*a)[i].dumpTo(out, &at);
        }
        out += ']';
    } else if (auto o = std::get_if<Object>(&m_v)) {
        out += '{';
        bool first = true;
        for (const auto &[k, v] : *o) {
            if (!first)
                out += ',';
            first = false;
            quoteTo(out, k);
            out += ':';
            Path at{path, k, 0};
            v.dumpTo(out, &at);
        }
        out += '}';
    }
}

std::string Value::dump() const {
    std::string out;
    dumpTo(out, nullptr);
    return out;
}

} // namespace velmoran::json
