#include "platform/dos_time.h"

#include <atomic>
#include <mutex>

namespace velmaret {

namespace {

// mktime reads the time-zone rules anew on each call (with TZ not set, a stat of /etc/localtime
// each time) into the C library's process-wide state; readers on several threads take turns
// here. localtime_r reads them only once, so conversions go through it after one tzset.
std::mutex timeZoneMutex;
std::atomic<bool> timeZoneStale{true};

bool SameClock(const tm& a, const tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
         a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// mktime's answer for a local time whose zone offset is the same a day before and a day after
// it: the time read as UTC less that offset, when the local clock then shows it. False near a
// change of the offset (a local time that is skipped or comes twice), which mktime decides.
bool LocalTimeAwayFromChanges(const tm& parts, time_t& result) {
  tm asked = parts;
  const time_t asUtc = timegm(&asked);  // also brings a day 31 of a shorter month into the next
  if (asUtc == static_cast<time_t>(-1)) return false;
  constexpr time_t kDay = 86400;
  const time_t dayBefore = asUtc - kDay, dayAfter = asUtc + kDay;
  tm before{}, after{}, shown{};
  if (!localtime_r(&dayBefore, &before) || !localtime_r(&dayAfter, &after)) return false;
  if (before.tm_gmtoff != after.tm_gmtoff) return false;
  const time_t when = asUtc - before.tm_gmtoff;
  if (!localtime_r(&when, &shown) || !SameClock(shown, asked)) return false;
  result = when;
  return true;
}

}  // namespace

void RenewTimeZone() { timeZoneStale.store(true, std::memory_order_relaxed); }

bool DosDateTimeToTime(uint32_t dosDateTime, time_t& result) {
  unsigned second = (dosDateTime & 0x1F) * 2;
  unsigned minute = (dosDateTime >> 5) & 0x3F;
  unsigned hour = (dosDateTime >> 11) & 0x1F;
  unsigned day = (dosDateTime >> 16) & 0x1F;
  unsigned month = (dosDateTime >> 21) & 0x0F;
  unsigned year = ((dosDateTime >> 25) & 0x7F) + 1980;
  if (second > 59 || minute > 59 || hour > 23 || day < 1 || day > 31 || month < 1 || month > 12)
    return false;
  tm parts{};
  parts.tm_sec = static_cast<int>(second);
  parts.tm_min = static_cast<int>(minute);
  parts.tm_hour = static_cast<int>(hour);
  parts.tm_mday = static_cast<int>(day);
  parts.tm_mon = static_cast<int>(month) - 1;
  parts.tm_year = static_cast<int>(year) - 1900;
  parts.tm_isdst = -1;
  if (timeZoneStale.exchange(false, std::memory_order_relaxed)) {
    std::lock_guard lock(timeZoneMutex);
    tzset();
  }
  if (LocalTimeAwayFromChanges(parts, result)) return true;
  time_t when;
  {
    std::lock_guard lock(timeZoneMutex);
    when = mktime(&parts);
  }
  if (when == static_cast<time_t>(-1)) return false;
  result = when;
  return true;
}

uint32_t TimeToDosDateTime(time_t when) {
  tm parts{};
  localtime_r(&when, &parts);
  int year = parts.tm_year + 1900;
  if (year < 1980) return (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
  if (year > 2107) year = 2107;
  return (static_cast<uint32_t>(year - 1980) << 25) |
         (static_cast<uint32_t>(parts.tm_mon + 1) << 21) |
         (static_cast<uint32_t>(parts.tm_mday) << 16) |
         (static_cast<uint32_t>(parts.tm_hour) << 11) | (static_cast<uint32_t>(parts.tm_min) << 5) |
         (static_cast<uint32_t>(parts.tm_sec) / 2);
}

uint32_t CurrentDosDateTime() { return TimeToDosDateTime(time(nullptr)); }

}  // namespace velmaret
