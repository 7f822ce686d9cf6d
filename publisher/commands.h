#pragma once
#include "command_line.h"

// The tool's commands. Each reports to standard output and standard error
// and returns the exit code: 0 done, 1 failed.
int RunKeygen(const Invocation& invocation);
int RunStamp(const Invocation& invocation);
int RunRecord(const Invocation& invocation);
int RunPublish(const Invocation& invocation);
int RunRollout(const Invocation& invocation);
int RunVerify(const Invocation& invocation);
int RunConfig(const Invocation& invocation);
