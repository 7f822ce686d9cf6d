// A URL as diagnosis lines and the run log show it.
#include "diagnosis/url_for_diagnosis.h"

#include <gtest/gtest.h>

TEST(UrlForDiagnosis, LeavesOutUserInfoQueryAndFragment)
{
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"http://127.0.0.1:8080/remoteLauncherVersion.config", "http://127.0.0.1:8080/remoteLauncherVersion.config"},
        {"https://cdn.example.com/v1/setup.exe?sig=abc%2F&e=1", "https://cdn.example.com/v1/setup.exe?..."},
        {"https://player:secret@localhost:8443/rec?token=1", "https://...@localhost:8443/rec?..."},
        {"HTTP://USER@HOST", "HTTP://...@HOST"},
        {"http://@host/", "http://...@host/"},
        // User info ends at the authority's last "@", whatever it holds.
        {"http://user:p@ss@host:81/x", "http://...@host:81/x"},
        // Past the authority, "@" is the path's own.
        {"http://host/@scope/setup.exe", "http://host/@scope/setup.exe"},
        {"http://host?to=a", "http://host?..."},
        // A password with "?" or "#", or a query with "@" and no path: which
        // it is, nobody can tell.
        {"http://user:p?ss#w@host/x?q", "http://..."},
        {"http://host?to=a@b", "http://..."},
        {"https://host/a#frag?x", "https://host/a#..."},
        // Any scheme, and text that is no URL at all.
        {"ftp://user@host/f", "ftp://...@host/f"},
        {"/launcher/setup.exe?x=1", "/launcher/setup.exe?..."},
        {"setup.exe", "setup.exe"},
        {"1http://user@host/", "1http://user@host/"},  // no scheme: a letter must begin it
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlForDiagnosis(c.url), c.shown) << c.url;
}
