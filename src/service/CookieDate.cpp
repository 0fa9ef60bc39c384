/*
 * Turns a cookie's date text into seconds since 1970. parseCookieDate cuts the text at delimiters
 * and offers each token to the readers for time, day, month and year, in that order; a field keeps
 * the first token that fits it. A reader answers with an empty optional when the token isn't its
 * kind, which passes the token on. Ranges are checked only once all four fields are found, and
 * daysSinceEpoch then does the calendar arithmetic.
 */
#include "service/CookieDate.h"

#include <array>

namespace {

// The colon, 0x3a, falls in the gap between two ranges, so a time such as 08:15:30 stays one
// token.
bool isDelimiter(uchar c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2f) || (c >= 0x3b && c <= 0x40) ||
           (c >= 0x5b && c <= 0x60) || (c >= 0x7b && c <= 0x7e);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads minDigits to maxDigits digits at `at`; more digits than that is no match.
std::optional<int> digits(QByteArrayView token, qsizetype& at, int minDigits, int maxDigits) {
    int value = 0;
    int count = 0;
    while (at < token.size() && isDigit(token[at])) {
        // The callers allow at most four digits, so stopping here also keeps value from
        // overflowing.
        if (++count > maxDigits) {
            return std::nullopt;
        }
        value = value * 10 + (token[at] - '0');
        ++at;
    }
    if (count < minDigits) {
        return std::nullopt;
    }
    return value;
}

// A number of minDigits to maxDigits digits, then the token's end or anything not a digit.
std::optional<int> number(QByteArrayView token, int minDigits, int maxDigits) {
    qsizetype at = 0;
    return digits(token, at, minDigits, maxDigits);
}

struct Time {
    int hour;
    int minute;
    int second;
};

std::optional<Time> timeOfDay(QByteArrayView token) {
    qsizetype at = 0;
    std::array<int, 3> fields{};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= token.size() || token[at] != ':') {
                return std::nullopt;
            }
            ++at;
        }
        const std::optional<int> field = digits(token, at, 1, 2);
        if (!field) {
            return std::nullopt;
        }
        fields[std::size_t(i)] = *field;
    }
    return Time{fields[0], fields[1], fields[2]};
}

std::optional<int> month(QByteArrayView token) {
    static constexpr std::array<const char*, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (token.size() < 3) {
        return std::nullopt;
    }
    char lower[3];
    for (int i = 0; i < 3; ++i) {
        const char c = token[i];
        lower[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    // Only the first three letters count, so "November" gives 11 just as "nov" does.
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (lower[0] == kMonths[i][0] && lower[1] == kMonths[i][1] && lower[2] == kMonths[i][2]) {
            return int(i) + 1;
        }
    }
    return std::nullopt;
}

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[std::size_t(month - 1)];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysSinceEpoch(int year, int month, int day) {
    // Years are counted from March, which puts the leap day last. For 1970-01-01, y is 1969, era
    // 4, yearOfEra 369 and dayOfYear 306; dayOfEra is then 135080, and 584388 + 135080 - 719468 is
    // 0. The division needs y not negative, which the caller's 1601 limit ensures.
    const qint64 y = month <= 2 ? year - 1 : year;
    const qint64 era = y / 400;
    const qint64 yearOfEra = y - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::optional<qint64> parseCookieDate(QByteArrayView text) {
    std::optional<Time> time;
    std::optional<int> dayOfMonth;
    std::optional<int> monthOfYear;
    std::optional<int> year;
    qsizetype at = 0;
    while (at < text.size()) {
        while (at < text.size() && isDelimiter(uchar(text[at]))) {
            ++at;
        }
        const qsizetype start = at;
        while (at < text.size() && !isDelimiter(uchar(text[at]))) {
            ++at;
        }
        const QByteArrayView token = text.sliced(start, at - start);
        if (token.isEmpty()) {
            continue;
        }
        // The time must be tried before the day: number() ignores what follows its digits and
        // would read 08:15:30 as day 8.
        if (!time && (time = timeOfDay(token))) {
            continue;
        }
        // In "05 Mar 24" the day takes 05, leaving 24 for the year; 2024 has too many digits for a
        // day and falls through.
        if (!dayOfMonth && (dayOfMonth = number(token, 1, 2))) {
            continue;
        }
        if (!monthOfYear && (monthOfYear = month(token))) {
            continue;
        }
        if (!year) {
            year = number(token, 2, 4);
        }
    }
    if (!time || !dayOfMonth || !monthOfYear || !year) {
        return std::nullopt;
    }
    int fullYear = *year;
    // 94 becomes 1994 and 24 becomes 2024; 100 to 999 stay as they are and fail the 1601 check.
    if (fullYear >= 70 && fullYear <= 99) {
        fullYear += 1900;
    } else if (fullYear <= 69) {
        fullYear += 2000;
    }
    if (fullYear < 1601 || time->hour > 23 || time->minute > 59 || time->second > 59 ||
        *dayOfMonth < 1 || *dayOfMonth > daysInMonth(fullYear, *monthOfYear)) {
        return std::nullopt;
    }
    return daysSinceEpoch(fullYear, *monthOfYear, *dayOfMonth) * 86400 + time->hour * 3600 +
           time->minute * 60 + time->second;
}
