// Checks of the written number formats: "%15.15e" result lines and the
// "%d\n%f\n" timing record.
#pragma once

#include <cctype>
#include <string>

namespace pftest {

inline bool digitsAt(const std::string &s, size_t from, size_t count)
{
    if (from + count > s.size()) return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// -d.ddddddddddddddde+dd (sign optional, two or three exponent digits)
inline bool isResultLine(const std::string &line)
{
    size_t i = (!line.empty() && line[0] == '-') ? 1 : 0;
    if (!digitsAt(line, i, 1) || line.size() < i + 2 || line[i + 1] != '.') return false;
    if (!digitsAt(line, i + 2, 15)) return false;
    size_t e = i + 17;
    if (line.size() < e + 4 || line[e] != 'e' || (line[e + 1] != '+' && line[e + 1] != '-')) return false;
    const size_t digits = line.size() - (e + 2);
    return (digits == 2 || digits == 3) && digitsAt(line, e + 2, digits);
}

// "1\n" then seconds with six decimals and a line end
inline bool isTimingRecord(const std::string &text)
{
    if (text.size() < 2 || text.compare(0, 2, "1\n") != 0 || text.back() != '\n') return false;
    const std::string t = text.substr(2, text.size() - 3);
    const size_t dot = t.find('.');
    return dot != std::string::npos && dot > 0 && digitsAt(t, 0, dot) && t.size() == dot + 7 &&
           digitsAt(t, dot + 1, 6);
}

}  // namespace pftest
