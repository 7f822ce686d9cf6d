#pragma once
#include "http/deadline.h"

#include <functional>

// Runs `call` on a thread of its own and waits for it until `deadline`
// passes. True when it returned in time. Otherwise `abandon` runs on this
// thread (to close what the call is blocked on) and the call is left to end
// on its own: it must hold nothing of the caller's but copies and shared
// pointers. For blocking calls that bound each wait for data but not their
// whole, such as WinHTTP's wait for a reply's head.
bool CallWithin(const std::function<void()>& call, const Deadline& deadline, const std::function<void()>& abandon);
