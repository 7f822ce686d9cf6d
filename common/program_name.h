#pragma once
// The name this program's diagnosis lines begin with: "renewer",
// "installer", "RenewerPublish". Each program defines it once, beside its
// entry point; the code the programs share writes it from here.
extern const char kProgramName[];
