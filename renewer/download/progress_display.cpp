/*
 * Writes the opening line once, on the first call, then only the percentages the pacer allows.
 */
#include "download/progress_display.h"

#include "console.h"
#include "console/messages.h"

#include <windows.h>

void ProgressDisplay::show(uint64_t received, uint64_t total)
{
    if (!opened_) {
        ConsoleWrite(kProgressOpeningLine);
        pacer_ = StartProgressPacer(GetTickCount64());
        opened_ = true;
    }
    const int percent = DownloadPercent(received, total);
    if (ShouldShowProgress(pacer_, percent, GetTickCount64()))
        ConsoleWrite(ProgressLine(percent).c_str());
}

void ProgressDisplay::finish()
{
    ConsoleWrite(kProgressClosingLine);
    finished_ = true;
}

void ProgressDisplay::interrupt()
{
    // Adds the newline only while a progress line is open and not yet closed.
    if (opened_ && !finished_)
        ConsoleWrite(L"\n");
}
