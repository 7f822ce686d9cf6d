#include "download/package_transport.h"

#include "fetch/http_fetch.h"
#include "fetch/winhttp_fetch.h"

#include <memory>
#include <string>

namespace {

// How the diagnosis lines name a path on the record's server.
std::string ServerPlaceName(const ServerAddress& server, const char* path)
{
    HttpUrl url;
    url.secure = false;
    url.host = HostForHeader(server.host);
    url.port = static_cast<uint16_t>(server.port);
    url.path = path;
    return FormatUrlForDiagnosis(url);
}

}  // namespace

Failure OpenPackagePlaces(const ServerAddress& server, const VersionInfo& remote,
                          const std::vector<PackageSource>& sources, std::vector<PackagePlace>& places)
{
    const BodyExpectation expected = {remote.package.sizeNamed, remote.package.size};
    std::shared_ptr<WinHttpSession> session;
    places.clear();
    for (const PackageSource& source : sources) {
        if (!source.location.absolute) {
            const HttpTarget target = {server.host, server.port, source.value};
            places.push_back({ServerPlaceName(server, source.value),
                              [target, expected](uint64_t resumeFrom, BodySink& sink) {
                                  return FetchBody(target, kPackageFetchLimits, expected, resumeFrom, sink);
                              }});
            continue;
        }
        if (!session) {
            session = std::make_shared<WinHttpSession>();
            const Failure failure = OpenWinHttpSession(ProxyLookup::Automatic, kPackageFetchLimits, *session);
            if (failure.failed())
                return failure;
        }
        const HttpUrl url = source.location.url;
        places.push_back({FormatUrlForDiagnosis(url), [session, url, expected](uint64_t resumeFrom, BodySink& sink) {
                              return FetchUrlBody(*session, url, kPackageFetchLimits, expected, resumeFrom, sink);
                          }});
    }
    return kSuccess;
}
