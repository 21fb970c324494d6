// Small JSON text builder: every tool reports as one JSON object or one JSON line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Quotes UTF-16 text as a JSON string in UTF-8. A lone surrogate is written as \uXXXX so the
// exact units survive; Python's json module reads such escapes back unchanged.
std::string json_quote(std::wstring_view units);

// Quotes text that is already UTF-8 (or ASCII) and needs only escaping.
std::string json_quote_utf8(std::string_view text);

// Builds one object field by field, in insertion order.
struct JsonObject {
    std::string body;

    JsonObject& raw(const char* key, const std::string& json);
    JsonObject& str(const char* key, std::wstring_view value);
    JsonObject& str8(const char* key, std::string_view value);
    JsonObject& num(const char* key, long long value);
    JsonObject& real(const char* key, double value);
    JsonObject& boolean(const char* key, bool value);
    JsonObject& null(const char* key);
    std::string text() const { return "{" + body + "}"; }
};

// Joins already-encoded JSON values into an array.
std::string json_array(const std::vector<std::string>& items);

// Lower-case hex of raw bytes, for byte-exact comparisons in tests.
std::string hex_bytes(const void* data, std::size_t size);
