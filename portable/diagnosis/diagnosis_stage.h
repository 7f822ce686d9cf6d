#pragma once
// The stages a diagnosis line names, "<program>: <stage>: <reason>: ...", in
// the order a run meets them. Scripts match these words, and the README lists
// them from here: a new stage is a new row, never a word written at a call.
#include <string>

#define RENEWER_STAGES(X)                                                                                           \
    X(Lock, "lock")                                                                                                 \
    X(Launcher, "launcher")                                                                                         \
    X(Config, "config")                                                                                             \
    X(Signature, "signature")                                                                                       \
    X(Sequence, "sequence")                                                                                         \
    X(Record, "record")                                                                                             \
    X(Package, "package")                                                                                           \
    X(Installer, "installer")                                                                                       \
    X(Version, "version")

#define RENEWER_STAGE_ENUM(name, word) name,
enum class Stage { RENEWER_STAGES(RENEWER_STAGE_ENUM) };
#undef RENEWER_STAGE_ENUM

const char* StageName(Stage stage);

// A failed attempt that is tried again: "<stage> attempt N", N from 1.
std::string AttemptStage(Stage stage, int number);

// A download pieced together from several transfers that failed its check
// and is fetched once more from its first byte: "<stage> pieced".
std::string PiecedStage(Stage stage);
