#pragma once

#include <cstdint>
#include <string>

#include "recording/records.h"

// "YYYY-MM-DD HH:MM:SS"; no field is validated or normalised (a month byte of 12 prints 13).
std::string FormatTimeStamp(const KorTimeStamp& time);

// Seconds since 1970-01-01 00:00:00 UTC, taking the time stamp as local time of this machine;
// -1 when the time cannot be represented (every time before 1970).
int64_t TimeStampToSeconds(const KorTimeStamp& time);
