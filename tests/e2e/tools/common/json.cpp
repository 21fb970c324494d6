#include "json.h"

#include <cstdio>

namespace {

void append_utf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void append_escape(std::string& out, unsigned unit) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", unit);
    out += buf;
}

// Escapes the characters JSON forbids raw; returns false when c needs no escape.
bool append_simple_escape(std::string& out, unsigned c) {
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
                append_escape(out, c);
                return true;
            }
            return false;
    }
}

bool is_high(unsigned u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(unsigned u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

std::string json_quote(std::wstring_view units) {
    std::string out = "\"";
    for (std::size_t i = 0; i < units.size(); ++i) {
        unsigned u = static_cast<unsigned short>(units[i]);
        if (append_simple_escape(out, u)) continue;
        if (is_high(u) && i + 1 < units.size() &&
            is_low(static_cast<unsigned short>(units[i + 1]))) {
            unsigned low = static_cast<unsigned short>(units[++i]);
            append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        } else if (is_high(u) || is_low(u)) {
            append_escape(out, u);
        } else {
            append_utf8(out, u);
        }
    }
    out += '"';
    return out;
}

std::string json_quote_utf8(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        if (!append_simple_escape(out, static_cast<unsigned char>(ch))) out += ch;
    }
    out += '"';
    return out;
}

JsonObject& JsonObject::raw(const char* key, const std::string& json) {
    if (!body.empty()) body += ',';
    body += json_quote_utf8(key);
    body += ':';
    body += json;
    return *this;
}

JsonObject& JsonObject::str(const char* key, std::wstring_view value) {
    return raw(key, json_quote(value));
}

JsonObject& JsonObject::str8(const char* key, std::string_view value) {
    return raw(key, json_quote_utf8(value));
}

JsonObject& JsonObject::num(const char* key, long long value) {
    return raw(key, std::to_string(value));
}

JsonObject& JsonObject::real(const char* key, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    return raw(key, buf);
}

JsonObject& JsonObject::boolean(const char* key, bool value) {
    return raw(key, value ? "true" : "false");
}

JsonObject& JsonObject::null(const char* key) {
    return raw(key, "null");
}

std::string json_array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += items[i];
    }
    out += ']';
    return out;
}

std::string hex_bytes(const void* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}
