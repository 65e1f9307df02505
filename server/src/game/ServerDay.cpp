/*
 * Works out days and timestamps in one fixed zone from a clock that the caller can replace. Today
 * shifts the UTC seconds by the offset before dividing them into days, and TodayStart undoes the
 * shift.
 */
#include "game/ServerDay.h"

#include <chrono>
#include <cstdio>

ServerDay::ServerDay(Clock clock) : clock_(std::move(clock)) {}

std::int64_t ServerDay::Now() const {
    return clock_();
}

std::int64_t ServerDay::Today() const {
    const std::int64_t local = Now() + ZoneOffsetSeconds;
    // Integer division rounds towards zero, so times before 1970 need the correction: a local time
    // of -1 gives day -1, not day 0.
    return local >= 0 ? local / SecondsPerDay : (local - SecondsPerDay + 1) / SecondsPerDay;
}

std::int64_t ServerDay::TodayStart() const {
    // Day 1 starts at 86400 - 19800 = 66600 seconds UTC.
    return Today() * SecondsPerDay - ZoneOffsetSeconds;
}

std::int64_t ServerDay::SystemSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string ServerDay::Timestamp(std::int64_t seconds) {
    using namespace std::chrono;
    // The offset is added first, so the fields split off below are local time: 0 gives
    // 1970-01-01T05:30:00.
    const sys_seconds local{std::chrono::seconds(seconds + ZoneOffsetSeconds)};
    const auto day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss time{local - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}
