#include "record/record_fetch.h"

#include "http/body_sink.h"
#include "game_paths.h"
#include "fetch/http_fetch.h"
#include "fetch/retrying_fetch.h"
#include "fetch/winhttp_fetch.h"

namespace {

// The record is small: a retry simply fetches it again.
Failure FetchRecordBody(const RecordAddress& address, MemorySink& record)
{
    if (!address.isUrl) {
        const HttpTarget target = {address.server.host, address.server.port, kVersionRecordRequestPath};
        return FetchWithRetries([&](const FetchRequest&) {
            return RequestOutcome{FetchBody(target, kRecordFetchLimits, kNothingExpected, 0, record)};
        });
    }
    WinHttpSession session;
    const Failure failure = OpenWinHttpSession(ProxyLookup::Automatic, kRecordFetchLimits, session);
    if (failure.failed())
        return failure;
    return FetchWithRetries([&](const FetchRequest&) {
        return RequestOutcome{FetchUrlBody(session, address.url, kRecordFetchLimits, kNothingExpected, 0, record)};
    });
}

}  // namespace

Failure FetchVersionInfo(const RecordAddress& address, VersionInfo& info)
{
    MemorySink record(static_cast<size_t>(kRecordFetchLimits.bodyCap));
    const Failure failure = FetchRecordBody(address, record);
    if (failure.failed())
        return failure;
    return ParseVersionRecord(record.bytes().data(), record.bytes().size(), info);
}
