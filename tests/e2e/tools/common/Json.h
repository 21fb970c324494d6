// Small JSON text builder: every tool reports as one JSON object or one JSON line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Quotes UTF-16 text as a JSON string in UTF-8. A lone surrogate is written as \uXXXX so the
// exact units survive; Python's json module reads such escapes back unchanged.
std::string JsonQuote(std::wstring_view units);

// Quotes text that is already UTF-8 (or ASCII) and needs only escaping.
std::string JsonQuoteUtf8(std::string_view text);

// Builds one object field by field, in insertion order.
struct JsonObject {
    std::string body;

    JsonObject& Raw(const char* key, const std::string& json);
    JsonObject& Str(const char* key, std::wstring_view value);
    JsonObject& Str8(const char* key, std::string_view value);
    JsonObject& Num(const char* key, long long value);
    JsonObject& Real(const char* key, double value);
    JsonObject& Boolean(const char* key, bool value);
    JsonObject& Null(const char* key);
    JsonObject& Append(const JsonObject& more);  // more's fields, after these
    std::string Text() const { return "{" + body + "}"; }
};

// Joins already-encoded JSON values into an array.
std::string JsonArray(const std::vector<std::string>& items);
