#pragma once
#include <functional>

// Every program's entry runs its work through this, the one place that
// catches what is thrown: an allocation refused, wherever it happens (a
// thread of its own hands what it threw to the thread that waits for it).
// Gives the work's exit code, or 1 after a throw, once `onThrow` (when
// given) has said so. Renewer and Installer say nothing: a player is better
// served by exit code 1, with nothing more on the console, than by the
// runtime's abort dialog.
int RunProgram(const std::function<int()>& work, const std::function<void()>& onThrow = nullptr);
