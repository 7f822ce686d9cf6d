#pragma once
#include "record/version_record.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A download that failed part-way is kept when the record names the
// package's size and SHA-256: only those can prove that bytes fetched now
// and bytes fetched later belong to one file. A small note beside the
// scratch file says which package it was made for.
struct PartialNote {
    uint64_t size;
    unsigned char sha256[kSha256Size];
};

std::string FormatPartialNote(const PartialNote& note);
bool ParsePartialNote(const char* data, size_t length, PartialNote& note);

// True when the record allows keeping a partial download at all.
bool CanResume(const PackageCheck& check);

// The note for the package the record names; CanResume must hold.
PartialNote NoteFor(const PackageCheck& check);

// True when a kept scratch file of `partLength` bytes, made for `note`, may
// be continued for the package the record names now.
bool PartialBelongs(const PartialNote& note, uint64_t partLength, const PackageCheck& check);
