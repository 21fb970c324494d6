#include "Json.h"

#include <cstdio>

namespace {

void AppendUtf8(std::string& out, unsigned long codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

void AppendEscape(std::string& out, unsigned unit) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", unit);
    out += buf;
}

// Escapes the characters JSON forbids raw; returns false when c needs no escape.
bool AppendSimpleEscape(std::string& out, unsigned c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return true;
        case '\\':
            out += "\\\\";
            return true;
        case '\b':
            out += "\\b";
            return true;
        case '\f':
            out += "\\f";
            return true;
        case '\n':
            out += "\\n";
            return true;
        case '\r':
            out += "\\r";
            return true;
        case '\t':
            out += "\\t";
            return true;
        default:
            if (c < 0x20) {
                AppendEscape(out, c);
                return true;
            }
            return false;
    }
}

bool IsHighSurrogate(unsigned u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(unsigned u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

std::string JsonQuote(std::wstring_view units) {
    std::string out = "\"";
    for (std::size_t i = 0; i < units.size(); ++i) {
        unsigned u = static_cast<unsigned short>(units[i]);
        if (AppendSimpleEscape(out, u)) continue;
        if (IsHighSurrogate(u) && i + 1 < units.size() &&
            IsLowSurrogate(static_cast<unsigned short>(units[i + 1]))) {
            unsigned low = static_cast<unsigned short>(units[++i]);
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            AppendEscape(out, u);
        } else {
            AppendUtf8(out, u);
        }
    }
    out += '"';
    return out;
}

std::string JsonQuoteUtf8(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        if (!AppendSimpleEscape(out, static_cast<unsigned char>(ch))) out += ch;
    }
    out += '"';
    return out;
}

JsonObject& JsonObject::Raw(const char* key, const std::string& json) {
    if (!body.empty()) body += ',';
    body += JsonQuoteUtf8(key);
    body += ':';
    body += json;
    return *this;
}

JsonObject& JsonObject::Str(const char* key, std::wstring_view value) {
    return Raw(key, JsonQuote(value));
}

JsonObject& JsonObject::Str8(const char* key, std::string_view value) {
    return Raw(key, JsonQuoteUtf8(value));
}

JsonObject& JsonObject::Num(const char* key, long long value) {
    return Raw(key, std::to_string(value));
}

JsonObject& JsonObject::Real(const char* key, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    return Raw(key, buf);
}

JsonObject& JsonObject::Boolean(const char* key, bool value) {
    return Raw(key, value ? "true" : "false");
}

JsonObject& JsonObject::Null(const char* key) {
    return Raw(key, "null");
}

JsonObject& JsonObject::Append(const JsonObject& more) {
    if (!body.empty() && !more.body.empty()) body += ',';
    body += more.body;
    return *this;
}

std::string JsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += items[i];
    }
    out += ']';
    return out;
}
