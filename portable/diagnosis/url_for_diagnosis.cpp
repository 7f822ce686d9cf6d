#include "diagnosis/url_for_diagnosis.h"

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where the authority begins: after "<scheme>://", the scheme a letter and
// then letters, digits, "+", "-" or "."; 0 when the text has none.
size_t AuthorityStart(const char* text, size_t length)
{
    if (length == 0 || !IsAsciiLetter(text[0]))
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const char c = text[i];
        if (c == ':')
            return length - i >= 3 && text[i + 1] == '/' && text[i + 2] == '/' ? i + 3 : 0;
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

}  // namespace

std::string UrlForDiagnosis(const char* text, size_t length)
{
    std::string shown;
    size_t at = 0;
    const size_t authority = AuthorityStart(text, length);
    if (authority != 0) {
        // The authority's user info ends at its last "@". Up to the first
        // "/", a "@" after a "?" or "#" is either a query's or a password's
        // that holds "?" or "#": which, no reader can tell, so nothing past
        // the scheme is shown.
        size_t lastAt = 0;
        size_t firstMark = 0;
        for (size_t i = authority; i < length && text[i] != '/'; ++i) {
            if (text[i] == '@')
                lastAt = i;
            else if ((text[i] == '?' || text[i] == '#') && firstMark == 0)
                firstMark = i;
        }
        shown.assign(text, authority);
        if (lastAt != 0 && firstMark != 0 && firstMark < lastAt)
            return shown + "...";
        if (lastAt != 0) {
            shown += "...@";
            at = lastAt + 1;
        } else {
            at = authority;
        }
    }
    size_t end = at;
    while (end < length && text[end] != '?' && text[end] != '#')
        ++end;
    shown.append(text + at, end - at);
    if (end < length)
        shown += text[end] == '?' ? "?..." : "#...";
    return shown;
}

std::string UrlForDiagnosis(const std::string& text)
{
    return UrlForDiagnosis(text.data(), text.size());
}
