#pragma once
#include "http/body_sink.h"
#include "diagnosis/failure.h"
#include "download/file_sink.h"
#include "record/version_record.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One attempt at fetching the package's body into `sink`, over whichever
// transport the package's address needs; with `resumeFrom` above 0 it asks
// only for the bytes from there on.
using PackageFetch = std::function<Failure(uint64_t resumeFrom, BodySink& sink)>;

// One place that holds the package: the record's URL or a mirror, as the
// diagnosis lines name it, and its fetch.
struct PackagePlace {
    std::string name;
    PackageFetch fetch;
};

// Downloads the package into its scratch file from `places` (the first, then
// the mirrors, round and round as DecideRetry says), retrying and resuming
// as the record allows, across places too, checks it there and only then
// gives it the package's name.
// Installer's path never holds a file that failed a check, and an earlier
// package stays as it was on every failure. When the record names the size
// and SHA-256, a download that fails part-way is kept for the next run.
// `progress` hears how much of the package the scratch file holds;
// `complete` is called once the whole package has arrived and passed.
// `storedSize` is the size of the package given its name.
Failure DownloadPackage(const PackageCheck& check, const std::vector<PackagePlace>& places,
                        const ProgressCallback& progress, const std::function<void()>& complete, uint64_t& storedSize);
