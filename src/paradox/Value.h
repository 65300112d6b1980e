#pragma once
// A field value as the rest of the system sees it: NULL, or text (UTF-8), an integer, a floating number,
// a logical, or raw bytes. Dates are whole days with 0001-01-01 = 1, times milliseconds since midnight,
// timestamps milliseconds since 0001-01-01 00:00 (days * 86,400,000 + ms), as in the file format.
//
// What a field reads as: A, M, F text; S, I, +, D, T integer; N, $, @, # double; L boolean;
// B, O, G, Y bytes. An empty alpha or blob field is NULL, as the format has no other way to say it.

#include <cstdint>
#include <string>
#include <variant>

namespace paradox {

class Value {
public:
    enum class Kind { Null, Text, Integer, Double, Boolean, Bytes };

    Value() = default;  // NULL
    static Value null() { return Value(); }
    static Value text(std::string utf8) { Value v; v.data_ = Text{std::move(utf8)}; return v; }
    static Value integer(std::int64_t n) { Value v; v.data_ = n; return v; }
    static Value real(double d) { Value v; v.data_ = d; return v; }
    static Value boolean(bool b) { Value v; v.data_ = b; return v; }
    static Value bytes(std::string raw) { Value v; v.data_ = Bytes{std::move(raw)}; return v; }

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    // Typed reads convert where it makes sense (an integer read as a double, a number as text, ...);
    // NULL reads as the empty text, 0 or false.
    std::string asText() const;
    std::int64_t asInteger() const;
    double asDouble() const;
    bool asBool() const;
    const std::string& rawBytes() const;  // Text or Bytes; empty otherwise

    bool operator==(const Value& other) const = default;

private:
    struct Text { std::string s; bool operator==(const Text&) const = default; };
    struct Bytes { std::string s; bool operator==(const Bytes&) const = default; };
    std::variant<std::monostate, Text, std::int64_t, double, bool, Bytes> data_;
};

} // namespace paradox
