#include "platform/dos_time.h"

#include <mutex>

namespace velmaret {

namespace {

// mktime reads the time-zone rules anew on each call (every call, when TZ is not set) into the C
// library's process-wide state; readers on several threads take turns here.
std::mutex timeZoneMutex;

}  // namespace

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
