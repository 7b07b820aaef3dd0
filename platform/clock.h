// The monotonic clock that frame and screen-saver timing run on.
#pragma once

namespace tidemere {

// Seconds since an arbitrary fixed point; never goes backwards and is not
// affected by changes of the wall-clock time.
double monotonic_seconds();

}  // namespace tidemere
