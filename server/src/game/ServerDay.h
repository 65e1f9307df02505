#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The server's calendar. The game counts reward days in a fixed UTC+05:30 zone from the stamp the
// server sends, so the server's own day (quiz of the day, its once-a-day payout) uses the same
// zone; otherwise the two would disagree for five and a half hours of every day.
class ServerDay {
  public:
    using Clock = std::function<std::int64_t()>;  // seconds since 1970-01-01 00:00 UTC

    static constexpr std::int64_t ZoneOffsetSeconds = 5 * 3600 + 30 * 60;
    static constexpr std::int64_t SecondsPerDay = 86400;

    explicit ServerDay(Clock clock = SystemSeconds);

    std::int64_t Now() const;
    // Days since 1970-01-01 in the server's zone.
    std::int64_t Today() const;
    // The stamp of the day's first second, sent as today_timestamp.
    std::int64_t TodayStart() const;

    static std::int64_t SystemSeconds();
    // yyyy-MM-ddTHH:mm:ss in the server's zone, the game's own timestamp form.
    static std::string Timestamp(std::int64_t seconds);

  private:
    Clock clock_;
};
