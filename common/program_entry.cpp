/*
 * Turns any standard exception thrown by the work into exit code 1, after the optional handler.
 */
#include "program_entry.h"

#include <exception>

int RunProgram(const std::function<int()>& work, const std::function<void()>& onThrow)
{
    try {
        return work();
    } catch (const std::exception&) {
        if (onThrow)
            onThrow();
        return 1;
    }
}
