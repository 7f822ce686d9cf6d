#pragma once

// Marks the moment a step of the run has ended, for the benchmark's account
// of where a run's time goes. Only a build configured with
// RENEWER_PHASE_TIMES writes anything: one OutputDebugStringA line
// "<program>: time: <step>: <seconds since 1970, to the microsecond>" (the
// program as kProgramName names it), which
// the benchmark sets beside its server's log. A shipped program writes
// diagnosis lines for failures only, so there it is nothing at all.
#ifdef RENEWER_PHASE_TIMES
void MarkPhase(const char* step);
#else
inline void MarkPhase(const char*) {}
#endif
