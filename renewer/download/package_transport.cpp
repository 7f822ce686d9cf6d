#include "download/package_transport.h"

#include "fetch/http_fetch.h"
#include "fetch/winhttp_fetch.h"

#include <memory>

Failure OpenPackageFetch(const ServerAddress& server, const VersionInfo& remote, const PackageLocation& location,
                         PackageFetch& fetch)
{
    const BodyExpectation expected = {remote.package.sizeNamed, remote.package.size};
    if (!location.absolute) {
        const HttpTarget target = {server.host, server.port, remote.remoteLatestLauncherUrl};
        fetch = [target, expected](uint64_t resumeFrom, BodySink& sink) {
            return FetchBody(target, kPackageFetchLimits, expected, resumeFrom, sink);
        };
        return kSuccess;
    }
    const std::shared_ptr<WinHttpSession> session = std::make_shared<WinHttpSession>();
    const Failure failure = OpenWinHttpSession(ProxyLookup::Automatic, kPackageFetchLimits, *session);
    if (failure.failed())
        return failure;
    const HttpUrl url = location.url;
    fetch = [session, url, expected](uint64_t resumeFrom, BodySink& sink) {
        return FetchUrlBody(*session, url, kPackageFetchLimits, expected, resumeFrom, sink);
    };
    return kSuccess;
}
