#pragma once
// The lines of English diagnosis, without their line end. Each names the
// program and the stage by its group in the reason table, so the stage words
// are the group words: scripts match them, and docs/reasons.md lists them.
#include "diagnosis/failure.h"

#include <cstdint>
#include <string>

// "<program>: <group>: <reason>: <what happened>"
std::string DiagnosisLine(const char* program, const Failure& failure);

// A failed attempt that is tried again: "<program>: <group> attempt N:
// <reason>: ...", N from 1.
std::string AttemptLine(const char* program, int number, const Failure& failure);

// A failed attempt at one of several places of the same resource: "<program>:
// <group> attempt N at <place>: <reason>: ...".
std::string AttemptLine(const char* program, int number, const Failure& failure, const std::string& place);

// A download pieced together from several transfers that failed its check
// and is fetched once more from its first byte: "<program>: <group> pieced:
// <reason>: ...".
std::string PiecedLine(const char* program, const Failure& failure);

// A step on a game folder's file that succeeded once another program let go
// of the file: "<program>: file: waited N ms for <file>".
std::string WaitedLine(const char* program, uint64_t waitedMs, const char* file);
