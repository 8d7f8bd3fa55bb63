#pragma once

#include <cstdint>
#include <ctime>

namespace velmaret {

// DOS date-time: time in the low 16 bits (seconds / 2, minutes, hours), date in the high 16 bits
// (day, month, years since 1980), taken as local time, as mktime takes it. The time-zone rules
// are read at the first conversion after RenewTimeZone, not again for each one.
bool DosDateTimeToTime(uint32_t dosDateTime, time_t& result);
// Makes the next DosDateTimeToTime read the time-zone rules again: an extraction run calls it
// at its start, so each run takes the time zone once.
void RenewTimeZone();
uint32_t TimeToDosDateTime(time_t when);
uint32_t CurrentDosDateTime();

}  // namespace velmaret
