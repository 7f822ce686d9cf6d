"""How a case ends other than by passing, shared by every part of the harness
(and by tools/demo.py and tools/bench.py): a wait for an event, bounded, whose
time-out fails the case saying what it waited for; and a skip, for a case
this machine cannot run, which run.py reports to CTest as skipped."""
import shutil
import time


class SkipCase(Exception):
    """The case cannot run on this machine; the reason says why, in one line."""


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


def need_program(name, path=None):
    """The path of the program `name` (looked for on `path`, by default the
    PATH); a case that needs it is skipped on a machine without it."""
    found = shutil.which(name, path=path)
    if found is None:
        raise SkipCase("%s is not installed here (tools/install-deps.sh installs it)" % name)
    return found
