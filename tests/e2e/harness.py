"""A wait for an event, bounded, shared by every part of the end-to-end
harness (and by tools/demo.py and tools/bench.py): its time-out fails the case
saying what it waited for and how long."""
import time


class TimedOut(AssertionError):
    """A wait_until that ran out of time: the case fails, as on any other
    failed check. A caller for whom the time-out is an answer, not a
    failure, catches this one and no other assertion."""


def wait_until(condition, timeout, what, interval=0.1):
    """Asks `condition()` every `interval` seconds until it returns something
    true, and returns that. Asked once more after `timeout` seconds, a false
    answer fails the case: "waited 30 s for <what>". A condition that finds
    the event can never come (the program ended, say) raises a failure of its
    own instead of waiting the bound out."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimedOut("waited %g s for %s" % (round(timeout, 2), what))
        time.sleep(interval)
