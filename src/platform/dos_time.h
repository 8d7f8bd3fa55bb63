#pragma once

#include <cstdint>
#include <ctime>

namespace velmaret {

// DOS date-time: time in the low 16 bits (seconds / 2, minutes, hours), date in the high 16 bits
// (day, month, years since 1980), taken as local time.
bool DosDateTimeToTime(uint32_t dosDateTime, time_t& result);
uint32_t TimeToDosDateTime(time_t when);
uint32_t CurrentDosDateTime();

}  // namespace velmaret
