#pragma once

namespace ledra
{

/** How long the computer has been suspended (asleep) since it started, in
    milliseconds; below zero where the platform cannot tell. A long gap
    between two ticks is not enough to tell a sleep: a busy machine can stall
    the message thread for seconds, and the monotonic clocks stop while
    suspended. */
double millisecondsSuspended();

} // namespace ledra
