#pragma once
#include "text/utc_time.h"

// The PC's clock, in UTC: for a record's expiry and a server's Retry-After date.
UtcTime CurrentUtcTime();
