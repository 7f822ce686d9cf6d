/*
 * Pairs each package source with a name for the diagnosis lines and a fetch closure. Paths go to
 * the record's server through FetchBody, and absolute URLs go through one WinHTTP session shared
 * by every absolute place. Each closure captures only copies and the session's shared pointer, so
 * it works after OpenPackagePlaces returns.
 */
#include "download/package_transport.h"

#include "fetch/http_fetch.h"
#include "diagnosis/url_for_diagnosis.h"
#include "fetch/winhttp_fetch.h"

#include <memory>
#include <string>

std::string PackagePlaceName(const ServerAddress& server, const PackageSource& source)
{
    // An absolute source is named from its parsed URL; a path is joined to the record's host and
    // port.
    if (source.location.absolute)
        return UrlForDiagnosis(FormatUrl(source.location.url));
    // A path on the two-line form's server, asked for as written.
    return UrlForDiagnosis("http://" + HostForHeader(server.host) + ":" +
                           std::to_string(static_cast<uint16_t>(server.port)) + source.value);
}

Failure OpenPackagePlaces(const ServerAddress& server, const VersionInfo& remote,
                          const std::vector<PackageSource>& sources, std::vector<PackagePlace>& places)
{
    // Each fetch gets the record's named size, so it can judge the body's length.
    const BodyExpectation expected = {remote.package.sizeNamed, remote.package.size};
    std::shared_ptr<WinHttpSession> session;
    places.clear();
    for (const PackageSource& source : sources) {
        if (!source.location.absolute) {
            const HttpTarget target = {server.host, server.port, source.value};
            places.push_back({PackagePlaceName(server, source),
                              [target, expected](uint64_t resumeFrom, BodySink& sink) {
                                  return FetchBody(target, kPackageFetchLimits, expected, resumeFrom, sink);
                              }});
            continue;
        }
        // Opened on the first absolute source only; if opening fails, `places` keeps what was
        // already added.
        if (!session) {
            session = std::make_shared<WinHttpSession>();
            const Failure failure = OpenWinHttpSession(ProxyLookup::Automatic, kPackageFetchLimits, *session);
            if (failure.failed())
                return failure;
        }
        const HttpUrl url = source.location.url;
        // The captured shared pointer keeps the session alive while any place still holds it.
        places.push_back({PackagePlaceName(server, source), [session, url, expected](uint64_t resumeFrom, BodySink& sink) {
                              return FetchUrlBody(*session, url, kPackageFetchLimits, expected, resumeFrom, sink);
                          }});
    }
    return kSuccess;
}
