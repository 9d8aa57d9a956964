#pragma once

// Little-endian writers for the tests that build image files byte by byte.

#include <cstdint>
#include <vector>

inline void Put16(std::vector<std::uint8_t>& b, unsigned v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

inline void Put32(std::vector<std::uint8_t>& b, unsigned v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
