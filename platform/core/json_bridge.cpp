#include "platform/core/json_bridge.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "platform/core/schema.h"

namespace engine {

nlohmann::ordered_json to_nlohmann(const Value& v) {
    using K = Value::Kind;
    switch (v.kind()) {
    case K::Null:
        return nullptr;
    case K::Bool:
        return v.as_bool();
    case K::Int:
        return v.as_int();
    case K::Float:
        return v.as_number();
    case K::String:
        return v.as_string();
    case K::Array: {
        auto a = nlohmann::ordered_json::array();
        for (auto& item : v.items())
            a.push_back(to_nlohmann(item));
        return a;
    }
    case K::Object: {
        auto o = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < v.keys().size(); ++i)
            o[v.keys()[i]] = to_nlohmann(v.items()[i]);
        return o;
    }
    }
    return nullptr;
}

Value from_nlohmann(const nlohmann::ordered_json& j) {
    switch (j.type()) {
    case nlohmann::json::value_t::boolean:
        return j.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return j.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw FieldError("integer " + std::to_string(u) + " is out of range");
        return static_cast<std::int64_t>(u);
    }
    case nlohmann::json::value_t::number_float:
        return j.get<double>();
    case nlohmann::json::value_t::string:
        return j.get<std::string>();
    case nlohmann::json::value_t::array: {
        Value a = Value::array();
        for (auto& item : j)
            a.push_back(from_nlohmann(item));
        return a;
    }
    case nlohmann::json::value_t::object: {
        Value o = Value::object();
        for (auto it = j.begin(); it != j.end(); ++it)
            o.set(it.key(), from_nlohmann(it.value()));
        return o;
    }
    default:
        return Value();
    }
}

std::pair<int, int> line_column(std::string_view text, std::size_t offset) {
    int line = 1, col = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return {line, col};
}

namespace {

// The byte offset where nesting first goes past kMaxJsonDepth, if it does. Brackets inside
// strings do not count; anything else malformed is left to the parser.
std::optional<std::size_t> too_deep(std::string_view text) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

// nlohmann reports the byte just past the offending token.
[[noreturn]] void throw_syntax(std::string_view text, std::size_t byte, std::string what) {
    auto [line, col] = line_column(text, byte == 0 ? 0 : byte - 1);
    // Keep "syntax error ..." or, for a number too large for a double, what follows the exception's id.
    auto cut = what.find("syntax error");
    if (cut == std::string::npos && what.starts_with("[json.exception.")) cut = what.find("] ") + 2;
    if (cut != std::string::npos) what = what.substr(cut);
    throw std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(col) + ": " +
                             what);
}

[[noreturn]] void throw_too_deep(std::string_view text, std::size_t at) {
    auto [line, col] = line_column(text, at);
    throw std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(col) +
                             ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
}

} // namespace

nlohmann::ordered_json parse_nlohmann(std::string_view text) {
    if (auto at = too_deep(text)) throw_too_deep(text, *at);
    try {
        return nlohmann::ordered_json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        throw_syntax(text, e.byte, e.what());
    }
}

// Builds a Value from nlohmann's parse events. Each open array or object gathers its members on
// one shared stack and takes them, in one allocation of the right size, when it closes.
class ValueReader {
public:
    using Json = nlohmann::json;

    explicit ValueReader(std::vector<JsonProblem>& problems) : problems_(problems) {}

    bool null() { return add(); }
    bool boolean(bool b) { return add(b); }
    bool number_integer(Json::number_integer_t i) { return add(std::int64_t{i}); }
    bool number_unsigned(Json::number_unsigned_t u) {
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return add(static_cast<std::int64_t>(u));
        problems_.push_back({place(), "integer " + std::to_string(u) + " is out of range"});
        return add();
    }
    bool number_float(Json::number_float_t f, const Json::string_t&) { return add(f); }
    bool string(Json::string_t& s) { return add(std::move(s)); }
    bool binary(Json::binary_t&) { return add(); } // not in JSON text
    bool start_object(std::size_t) { return open(Value::Kind::Object); }
    bool start_array(std::size_t) { return open(Value::Kind::Array); }
    bool key(Json::string_t& k) {
        Open& o = open_.back();
        std::size_t n = keys_.size() - o.first_key;
        // A repeated key keeps its first place and takes the later value, as nlohmann's own
        // objects do; large objects find their keys through an index, not one by one.
        std::size_t found = n;
        if (o.index) {
            if (auto it = o.index->find(k); it != o.index->end()) found = it->second;
        } else {
            for (std::size_t i = 0; i < n; ++i)
                if (keys_[o.first_key + i] == k) {
                    found = i;
                    break;
                }
        }
        o.target = o.first_item + found;
        if (found < n) return true;
        if (!o.index && n >= kIndexFrom) {
            o.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
            for (std::size_t i = 0; i < n; ++i)
                o.index->emplace(keys_[o.first_key + i], i);
        }
        if (o.index) o.index->emplace(k, n);
        keys_.push_back(std::move(k));
        items_.emplace_back();
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& e) {
        error_byte_ = byte;
        error_ = e.what();
        return false;
    }

    Value take() { return std::move(items_.front()); }
    bool too_deep() const { return too_deep_; }
    std::size_t error_byte() const { return error_byte_; }
    const std::string& error() const { return error_; }

private:
    static constexpr std::size_t kIndexFrom = 16;

    struct Open {
        Value::Kind kind;
        std::size_t self;       // the container's own item
        std::size_t first_item; // its members' items and keys follow on the stacks
        std::size_t first_key;
        std::size_t target = 0; // objects: the item of the member whose value comes next
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
    };

    bool in_array() const { return open_.empty() || open_.back().kind == Value::Kind::Array; }

    template <class... A>
    bool add(A&&... a) {
        if (in_array())
            items_.emplace_back(std::forward<A>(a)...);
        else
            items_[open_.back().target] = Value(std::forward<A>(a)...);
        return true;
    }
    bool open(Value::Kind kind) {
        if (open_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
            too_deep_ = true;
            return false;
        }
        std::size_t self = in_array() ? items_.size() : open_.back().target;
        add();
        items_[self].kind_ = kind;
        open_.push_back({kind, self, items_.size(), keys_.size(), 0, nullptr});
        return true;
    }
    bool close() {
        Open& o = open_.back();
        Value& self = items_[o.self];
        self.items_.assign(
            std::make_move_iterator(items_.begin() + static_cast<std::ptrdiff_t>(o.first_item)),
            std::make_move_iterator(items_.end()));
        items_.resize(o.first_item);
        if (o.kind == Value::Kind::Object) {
            self.keys_.assign(
                std::make_move_iterator(keys_.begin() + static_cast<std::ptrdiff_t>(o.first_key)),
                std::make_move_iterator(keys_.end()));
            keys_.resize(o.first_key);
        }
        open_.pop_back();
        return true;
    }
    // The JSON pointer of the value about to be added, for messages.
    std::string place() const {
        std::string at;
        for (std::size_t i = 0; i < open_.size(); ++i) {
            const Open& o = open_[i];
            std::size_t item = i + 1 < open_.size()           ? open_[i + 1].self
                               : o.kind == Value::Kind::Array ? items_.size()
                                                              : o.target;
            at += '/';
            if (o.kind == Value::Kind::Array)
                at += std::to_string(item - o.first_item);
            else
                at += keys_[o.first_key + (item - o.first_item)];
        }
        return at.empty() ? "/" : at;
    }

    std::vector<JsonProblem>& problems_;
    std::vector<Value> items_;
    std::vector<std::string> keys_;
    std::vector<Open> open_;
    bool too_deep_ = false;
    std::size_t error_byte_ = 0;
    std::string error_;
};

namespace {

// Scene files as our tools write them, without nlohmann's lexer (half the cost of a load): UTF-8
// strings with their escapes, integers of up to 18 digits, finite numbers, literals. It gives
// up on anything else, malformed or merely unusual, and nlohmann reads the text again: its reading
// and its messages are the ones that count. The events, and so the values, are the same.
class QuickReader {
public:
    QuickReader(std::string_view text, ValueReader& out)
        : p_(text.data()), end_(p_ + text.size()), out_(out) {}

    bool run() {
        std::vector<char> open; // '{' or '[' of each open container
        for (;;) {
            if (!value(open)) return false;
            for (;;) { // after a value: the end of a container, or the next member
                space();
                if (open.empty()) return p_ == end_;
                if (p_ == end_) return false;
                if (*p_ == ',') {
                    ++p_;
                    if (open.back() == '{' && !key()) return false;
                    break;
                }
                if (*p_ != (open.back() == '{' ? '}' : ']')) return false;
                ++p_;
                if (!(open.back() == '{' ? out_.end_object() : out_.end_array())) return false;
                open.pop_back();
            }
        }
    }

private:
    void space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }
    bool at(char c) {
        space();
        return p_ != end_ && *p_ == c;
    }
    // One value; an array or object is opened, with its first key read.
    bool value(std::vector<char>& open) {
        for (;;) {
            space();
            if (p_ == end_) return false;
            char c = *p_;
            if (c == '[') {
                ++p_;
                if (!out_.start_array(static_cast<std::size_t>(-1))) return false;
                open.push_back('[');
                if (!at(']')) continue; // its first item
                ++p_;
                open.pop_back();
                return out_.end_array();
            }
            if (c == '{') {
                ++p_;
                if (!out_.start_object(static_cast<std::size_t>(-1))) return false;
                open.push_back('{');
                if (!at('}')) {
                    if (!key()) return false;
                    continue; // its first member's value
                }
                ++p_;
                open.pop_back();
                return out_.end_object();
            }
            if (c == '"') {
                std::string s;
                return string(s) && out_.string(s);
            }
            if (literal("true")) return out_.boolean(true);
            if (literal("false")) return out_.boolean(false);
            if (literal("null")) return out_.null();
            return number();
        }
    }
    bool key() {
        std::string k;
        if (!at('"') || !string(k) || !out_.key(k) || !at(':')) return false;
        ++p_;
        return true;
    }
    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }
    bool string(std::string& out) {
        ++p_; // the opening quote
        const char* run = p_;
        while (p_ != end_) {
            auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            if (c < 0x20) return false; // nlohmann refuses control characters, with its message
            if (c >= 0x80) {
                if (!utf8()) return false;
                continue;
            }
            if (c != '\\') {
                ++p_;
                continue;
            }
            out.append(run, p_);
            if (++p_ == end_) return false;
            switch (*p_) {
            case '"':
            case '\\':
            case '/':
                out += *p_;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                if (!unicode(out)) return false;
                break;
            default:
                return false;
            }
            run = ++p_;
        }
        return false;
    }
    // Steps over one well-formed UTF-8 sequence (RFC 3629, as nlohmann checks it), kept as it is.
    bool utf8() {
        auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
        auto c = byte(0);
        std::ptrdiff_t n = c >= 0xC2 && c <= 0xDF   ? 2
                           : c >= 0xE0 && c <= 0xEF ? 3
                           : c >= 0xF0 && c <= 0xF4 ? 4
                                                    : 0;
        if (n == 0 || end_ - p_ < n) return false;
        // The second byte's range depends on the first: no overlong forms, surrogates or past U+10FFFF.
        unsigned lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
        unsigned hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
        if (byte(1) < lo || byte(1) > hi) return false;
        for (std::ptrdiff_t i = 2; i < n; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF) return false;
        p_ += n;
        return true;
    }
    // The four hex digits after "\\u", at p_ + 1.
    bool hex4(unsigned& code) {
        if (end_ - p_ < 5) return false;
        code = 0;
        for (int i = 1; i <= 4; ++i) {
            char h = p_[i];
            unsigned d = h >= '0' && h <= '9'   ? static_cast<unsigned>(h - '0')
                         : h >= 'a' && h <= 'f' ? static_cast<unsigned>(h - 'a' + 10)
                         : h >= 'A' && h <= 'F' ? static_cast<unsigned>(h - 'A' + 10)
                                                : 16u;
            if (d == 16) return false;
            code = code * 16 + d;
        }
        p_ += 4; // left on the last digit
        return true;
    }
    // "\\uXXXX", or a surrogate pair of two, as UTF-8; p_ is on the 'u' and is left on the last digit.
    bool unicode(std::string& out) {
        unsigned code = 0;
        if (!hex4(code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (end_ - p_ < 3 || p_[1] != '\\' || p_[2] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        auto put = [&](unsigned b) { out += static_cast<char>(b); };
        if (code < 0x80) {
            put(code);
        } else if (code < 0x800) {
            put(0xC0 | (code >> 6));
            put(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            put(0xE0 | (code >> 12));
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        } else {
            put(0xF0 | (code >> 18));
            put(0x80 | ((code >> 12) & 0x3F));
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        }
        return true;
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    bool digits() {
        if (p_ == end_ || !digit(*p_)) return false;
        while (p_ != end_ && digit(*p_))
            ++p_;
        return true;
    }
    bool number() {
        const char* start = p_;
        bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_) return false;
        if (*p_ == '0')
            ++p_;
        else if (!digits())
            return false;
        const char* int_end = p_;
        bool fraction = p_ != end_ && *p_ == '.';
        if (fraction && (++p_, !digits())) return false;
        bool exponent = p_ != end_ && (*p_ == 'e' || *p_ == 'E');
        if (exponent) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) return false;
        }
        if (!fraction && !exponent) {
            const char* d = start + (negative ? 1 : 0);
            if (int_end - d > 18) return false; // might not fit: nlohmann decides
            std::uint64_t u = 0;
            for (; d != int_end; ++d)
                u = u * 10 + static_cast<std::uint64_t>(*d - '0');
            return negative ? out_.number_integer(-static_cast<std::int64_t>(u)) : out_.number_unsigned(u);
        }
        double f = 0;
#if __cpp_lib_to_chars >= 201611L
        auto [end, ec] = std::from_chars(start, p_, f);
        if (ec != std::errc() || end != p_ || !std::isfinite(f)) return false;
#else
        // No floating-point from_chars (libc++): strtod, also correctly rounded, on a terminated
        // copy. The text is a checked JSON number, so the C locale's decimal point is all it meets.
        std::string number(start, p_);
        char* end = nullptr;
        errno = 0;
        f = std::strtod(number.c_str(), &end);
        if (errno == ERANGE || end != number.c_str() + number.size() || !std::isfinite(f)) return false;
#endif
        return out_.number_float(f, {});
    }

    const char* p_;
    const char* end_;
    ValueReader& out_;
};

} // namespace

Value parse_value(std::string_view text, std::vector<JsonProblem>* out_of_range) {
    std::vector<JsonProblem> problems;
    std::optional<ValueReader> reader(std::in_place, problems);
    if (!QuickReader(text, *reader).run()) {
        problems.clear();
        reader.emplace(problems);
        if (!nlohmann::json::sax_parse(text.begin(), text.end(), &*reader)) {
            // Refused for depth: the text up to there parsed, so the scan finds the same bracket.
            if (reader->too_deep()) throw_too_deep(text, too_deep(text).value_or(0));
            throw_syntax(text, reader->error_byte(), reader->error());
        }
    }
    if (!problems.empty()) {
        if (!out_of_range) throw FieldError(problems.front().place + ": " + problems.front().what);
        for (auto& p : problems)
            out_of_range->push_back(std::move(p));
    }
    return reader->take();
}

} // namespace engine
