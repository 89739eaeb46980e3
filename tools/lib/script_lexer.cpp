// The script lexer: text to tokens, one pass, lines counted as it goes.
// Punctuation is matched longest first ("<<" before "<", "+=" before "+");
// numbers are read by hand so that no locale changes what "1.5" means.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "script_syntax.h"

namespace sc {

namespace {

// Longest first within each leading character.
const char* const kPunct[] = {"&&", "||", "^^", "==", "!=", "<=", ">=", "<<", ">>", "+=", "-=",
                              "*=", "/=", "|=", "&=", "^=", "++", "--", "+",  "-",  "*",  "/",
                              "%",  "<",  ">",  "=",  "!",  "~",  "&",  "|",  "^",  "?",  ":",
                              ";",  ",",  ".",  "(",  ")",  "[",  "]",  "{",  "}"};

// The cast to unsigned char keeps bytes above 0x7F from reaching isalpha as negative values, which
// would be undefined.
bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}
// Only ASCII '0'..'9' count here; this decides where decimal numbers start and stop.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// Gives a hex digit's value, for example 'F' gives 15, and -1 for any other character, so callers
// test `>= 0`.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Tokenizes the whole text in one pass. On success the tokens end with one default-kind token
// carrying the last line number. On failure `out` is emptied and `error` holds "LINE: what", with
// no file name.
bool Lex(const std::string& text, std::vector<Token>* out, std::string* error) {
    out->clear();
    int line = 1;
    size_t i = 0;
    const size_t n = text.size();
    // Clearing `out` here means a failed lex never hands back the tokens read so far; it returns
    // false so each caller can write `return fail(...)`.
    auto fail = [&](int at, const std::string& what) {
        *error = std::to_string(at) + ": " + what;
        out->clear();
        return false;
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line, ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        // The loop stops before the '\n', so the newline branch above still counts that line.
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const int start = line;
            i += 2;
            while (i < n && !(text[i] == '*' && i + 1 < n && text[i + 1] == '/')) line += text[i++] == '\n';
            if (i >= n) return fail(start, "unterminated comment");
            i += 2;
            continue;
        }
        Token t;
        t.line = line;
        if (IsNameStart(c)) {
            size_t j = i;
            while (j < n && IsNameChar(text[j])) ++j;
            t.kind = TokenKind::Name;
            t.text = text.substr(i, j - i);
            // true and false become numbers, 1 and 0, but keep their text.
            if (t.text == "true" || t.text == "false") {
                t.kind = TokenKind::Number;
                t.number = t.text == "true" ? 1 : 0;
            }
            i = j;
        } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(text[i + 1])) || c == '$' ||
                   (c == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X'))) {
            t.kind = TokenKind::Number;
            // "$1F" and "0x1F" are both hex. A '0' followed by 'x' is taken as hex before the
            // decimal branch can read the 0.
            const bool hex =
                c == '$' || (c == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X'));
            if (hex) {
                i += c == '$' ? 1 : 2;
                if (i >= n || HexDigit(text[i]) < 0) return fail(line, "hexadecimal number without digits");
                double v = 0;
                while (i < n && HexDigit(text[i]) >= 0) v = v * 16 + HexDigit(text[i++]);
                t.number = v;
            } else {
                const size_t from = i;
                while (i < n && IsDigit(text[i])) ++i;
                // A dot counts only when a digit follows it. So in "1." the dot is left to become
                // punctuation, and there is no exponent form.
                if (i < n && text[i] == '.' && i + 1 < n && IsDigit(text[i + 1])) {
                    ++i;
                    while (i < n && IsDigit(text[i])) ++i;
                }
                // from_chars: the nearest double, whatever the process's locale.
                const auto read = std::from_chars(text.data() + from, text.data() + i, t.number);
                // A decimal run too large for a double fails here as "bad number"
                // (result_out_of_range).
                if (read.ec != std::errc()) return fail(line, "bad number");
            }
            // A number running straight into a name character is refused, for example "12ab",
            // "0x1Fg" or "1e5".
            if (i < n && IsNameChar(text[i])) return fail(line, "bad number");
            if (!std::isfinite(t.number)) return fail(line, "number too large");
        } else if (c == '"') {
            t.kind = TokenKind::String;
            ++i;
            for (;;) {
                if (i >= n) return fail(t.line, "unterminated string");
                const char d = text[i++];
                if (d == '"') break;
                // A raw newline may sit inside a string and is counted. The token keeps the line
                // of its opening quote.
                if (d == '\n') ++line;
                if (d != '\\') {
                    t.text += d;
                    continue;
                }
                if (i >= n) return fail(t.line, "unterminated string");
                const char e = text[i++];
                switch (e) {
                    case 'n': t.text += '\n'; break;
                    case 't': t.text += '\t'; break;
                    case 'r': t.text += '\r'; break;
                    case '"': t.text += '"'; break;
                    case '\\': t.text += '\\'; break;
                    // A backslash before a newline is reported as "\n" so the message stays on one
                    // line.
                    default: return fail(line, std::string("unknown escape \\") + (e == '\n' ? 'n' : e));
                }
            }
        } else {
            t.kind = TokenKind::Punct;
            // The first entry that matches wins. Two-character entries come first, so "+=" is
            // taken over "+". compare clamps at the text's end, so a last lone character never
            // reads past it.
            for (const char* p : kPunct) {
                const size_t len = std::strlen(p);
                if (text.compare(i, len, p) == 0) {
                    t.text = p;
                    break;
                }
            }
            if (t.text.empty()) {
                const unsigned char u = static_cast<unsigned char>(c);
                const std::string shown =
                    u >= 0x20 && u < 0x7F ? std::string(1, c) : "byte " + std::to_string(u);
                return fail(line, "unexpected character " + shown);
            }
            i += t.text.size();
        }
        out->push_back(std::move(t));
    }
    // This end token closes the token list and carries the last line.
    Token end;
    end.line = line;
    out->push_back(end);
    return true;
}

} // namespace sc
