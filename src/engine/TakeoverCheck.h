#pragma once

namespace ledra
{

/** Whether the Launchpad took the switch to programmer mode. A switch sent
    on a connection a moment old can reach nobody (the peer's first cycles),
    and the device then ignores every pad Ledra lights; where its answers
    come back, the device is asked its mode with the takeover, and a takeover
    no answer confirms within a second is sent again, a bounded number of
    times. Message thread only; times in milliseconds. */
class TakeoverCheck
{
public:
    static constexpr double waitMs = 1000.0;
    static constexpr int maxResends = 2;

    enum class Step
    {
        wait,   // nothing to do
        resend, // no confirmation in time: send the takeover again
        giveUp  // the last resend went unconfirmed too
    };

    /** A takeover (the first of a device, not a resend) was sent, with the
        question, at this time. */
    void started (double nowMs) noexcept
    {
        pending = true;
        resends = 0;
        askedAtMs = nowMs;
    }

    /** A resend went out at this time. */
    void resent (double nowMs) noexcept { askedAtMs = nowMs; }

    /** The device said it is in another mode: the switch did not arrive;
        the next tick sends it again. */
    void expireNow() noexcept { askedAtMs = -1.0e300; }

    /** The device said it is in programmer mode. */
    void confirmed() noexcept { pending = false; }

    /** Nothing to confirm (the device gone, its answers unavailable). */
    void stop() noexcept { pending = false; }

    bool isPending() const noexcept { return pending; }
    int resendCount() const noexcept { return resends; }

    Step tick (double nowMs) noexcept
    {
        if (! pending || nowMs - askedAtMs <= waitMs)
            return Step::wait;

        if (resends >= maxResends)
        {
            pending = false;
            return Step::giveUp;
        }

        ++resends;
        return Step::resend;
    }

private:
    bool pending = false;
    int resends = 0;
    double askedAtMs = 0.0;
};

} // namespace ledra
