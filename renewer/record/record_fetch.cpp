/*
 * Fetches the version record and accepts it. RecordPlaces splits the address into one place per
 * URL. Diagnostic names are built alongside, and a WinHTTP session is opened only for the URL
 * form. FetchWithRetries calls the lambda for each attempt, and `request.place` picks the place.
 * Each attempt fetches the record into memory, parses it into a scratch candidate and runs the
 * judge. Only a record that passes is copied to `info` and `servedFrom`.
 */
#include "record/record_fetch.h"

#include "http/body_sink.h"
#include "game_paths.h"
#include "fetch/http_fetch.h"
#include "diagnosis/url_for_diagnosis.h"
#include "fetch/retrying_fetch.h"
#include "fetch/winhttp_fetch.h"

#include <string>
#include <vector>

namespace {

// Each place of the record as an address of its own: the two-line form's
// server, or each record URL in config.dat's order.
std::vector<RecordAddress> RecordPlaces(const RecordAddress& address)
{
    // The two-line form has a single server, so it forms one place.
    if (!address.isUrl)
        return {address};
    // Each copy starts as the whole address, so its other fields stay. Then the copy's URL is
    // replaced and its further URLs cleared. For example, url A with further URLs B and C gives
    // three places with URLs A, B and C, each with no further URLs.
    std::vector<RecordAddress> places(1 + address.furtherUrls.size(), address);
    for (size_t i = 0; i < places.size(); ++i) {
        places[i].url = i == 0 ? address.url : address.furtherUrls[i - 1];
        places[i].furtherUrls.clear();
    }
    return places;
}

}  // namespace

Failure FetchVersionInfo(const RecordAddress& address, const RecordJudge& judge, VersionInfo& info,
                         RecordAddress& servedFrom)
{
    const std::vector<RecordAddress> places = RecordPlaces(address);
    std::vector<std::string> names;
    for (const RecordAddress& place : places)
        names.push_back(place.isUrl ? UrlForDiagnosis(FormatUrl(place.url)) : std::string());

    WinHttpSession session;
    // The two-line form fetches over Winsock, so it leaves the session unopened.
    if (address.isUrl) {
        const Failure failure = OpenWinHttpSession(ProxyLookup::Automatic, kRecordFetchLimits, session);
        if (failure.failed())
            return failure;
    }
    VersionInfo candidate;
    // The record is small: a retry simply fetches it again.
    return FetchWithRetries(names, [&](const FetchRequest& request) {
        const RecordAddress& place = places[static_cast<size_t>(request.place)];
        MemorySink record(static_cast<size_t>(kRecordFetchLimits.bodyCap));
        const HttpTarget target = {place.server.host, place.server.port, kVersionRecordRequestPath};
        Failure failure = place.isUrl
                              ? FetchUrlBody(session, place.url, kRecordFetchLimits, kNothingExpected, 0, record)
                              : FetchBody(target, kRecordFetchLimits, kNothingExpected, 0, record);
        if (!failure.failed()) {
            // The candidate is cleared before each parse, so fields from an earlier failed attempt
            // cannot carry into this one.
            ClearVersionInfo(candidate);
            failure = ParseVersionRecord(record.bytes().data(), record.bytes().size(), candidate);
        }
        if (!failure.failed())
            failure = judge(place, candidate);
        // `info` and `servedFrom` are written only after fetch, parse and judge all succeed, so a
        // failed attempt leaves the caller's values untouched.
        if (!failure.failed()) {
            info = candidate;
            servedFrom = place;
        }
        return RequestOutcome{failure};
    });
}
