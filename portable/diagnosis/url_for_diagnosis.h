#pragma once
#include <cstddef>
#include <string>

// A URL as a diagnosis or the run log may show it: what a player's URL may
// carry for the player alone is left out. The user info before a "@" in the
// authority becomes "...@", and a query or fragment becomes "?..." or
// "#..." (a signed CDN link carries its token there), so a reader still sees
// that there was one. Scheme, host, port and path stay as written; where a
// "@" before the path could be a query's or a password's, only the scheme
// and "..." are shown. Works on
// any text, a URL that does not parse included (config.dat's refused first
// line is shown too), and on a bare path ("/a?b" gives "/a?...").
std::string UrlForDiagnosis(const char* text, size_t length);
std::string UrlForDiagnosis(const std::string& text);
