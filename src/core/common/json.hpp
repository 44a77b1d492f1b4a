#pragma once
// The one JSON writer of the program. Compact output, pure ASCII: control
// characters below 32 and characters above 127 are written as upper-case \uXXXX
// (surrogate pairs above U+FFFF), "/" as "\/", and numbers as the stored text.
// The device image needs exactly this form, which general libraries do not give.

#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace velmoran::json {

/// A number member whose stored text is not a JSON number; names the member.
class NumberError : public std::runtime_error {
public:
    NumberError(std::string member, std::string text)
        : std::runtime_error("member \"" + member + "\" holds \"" + text + "\", which is not a number")
        , m_member(std::move(member))
        , m_text(std::move(text)) {}
    const std::string &member() const { return m_member; }
    const std::string &text() const { return m_text; }

private:
    std::string m_member;
    std::string m_text;
};

/// A class that views as text without being a string (a model's text handle).
template <class T>
concept TextHandle = std::is_class_v<T> && std::is_convertible_v<const T &, std::string_view> &&
    !std::is_convertible_v<const T &, std::string>;

/// An ordered JSON value. Members keep insertion order. Value type.
class Value {
public:
    struct Null {};
    struct Number {
        std::string text;
    };
    using Array = std::vector<Value>;
    using Object = std::vector<std::pair<std::string, Value>>;

    Value()
        : m_v(Null{}) {}
    Value(bool b)
        : m_v(b) {}
    Value(const char *s)
        : m_v(std::string(s)) {}
    Value(std::string s)
        : m_v(std::move(s)) {}
    Value(std::string_view s)
        : m_v(std::string(s)) {}
    /// Any other type that views as text (a model's text handle).
    template <TextHandle T>
    Value(const T &s)
        : m_v(std::string(std::string_view(s))) {}
    Value(int n)
        : m_v(Number{std::to_string(n)}) {}
    Value(long long n)
        : m_v(Number{std::to_string(n)}) {}
    Value(unsigned n)
        : m_v(Number{std::to_string(n)}) {}
    Value(Array a)
        : m_v(std::move(a)) {}
    Value(Object o)
        : m_v(std::move(o)) {}

    /// A number written exactly as the given text (checked when serialised).
    static Value number(std::string text) {
        Value v;
        v.m_v = Number{std::move(text)};
        return v;
    }
    static Value null() { return Value(); }
    static Value object() { return Value(Object{}); }
    static Value array() { return Value(Array{}); }

    /// Appends a member (the value must be an object).
    Value &add(std::string key, Value v);
    /// Appends an element (the value must be an array).
    Value &push(Value v);

    bool isObject() const { return std::holds_alternative<Object>(m_v); }
    bool isArray() const { return std::holds_alternative<Array>(m_v); }
    const Object &members() const { return std::get<Object>(m_v); }
    const Array &elements() const { return std::get<Array>(m_v); }

    /// Compact text. Throws NumberError for a number whose text is not a JSON number.
    std::string dump() const;

private:
    /// Where a value sits, for the message of a bad number; built only then.
    struct Path {
        const Path *parent;
        std::string_view member; ///< empty for an array element
        std::size_t index;
        std::string text() const;
    };
    void dumpTo(std::string &out, const Path *path) const;
    std::variant<Null, bool, Number, std::string, Array, Object> m_v;
};

/// Strict JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isNumber(std::string_view s);
/// A whole number as the device image writes it (a JSON number without sign,
/// fraction or exponent); -1 for any other text, so it fails every range.
/// The editors' checks use it so that they refuse what the compiler refuses.
long long wholeNumber(std::string_view s);
/// A JSON string literal (with quotes) under the escaping rules above.
std::string quote(std::string_view utf8);

} // namespace velmoran::json
