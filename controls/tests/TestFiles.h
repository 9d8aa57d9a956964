#pragma once

// Whole files read and written by the backup tests, and random contents for them.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace controlstests {

inline std::string Slurp(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

inline void Spill(const std::string& Name, const std::string& Contents)
{
    std::filesystem::create_directories(std::filesystem::path(Name).parent_path());
    std::ofstream(Name, std::ios::binary | std::ios::trunc) << Contents;
}

inline std::string Noise(std::size_t N, unsigned Seed)
{
    std::mt19937 Gen(Seed);
    std::string S(N, '\0');
    for (char& C : S)
        C = static_cast<char>(Gen());
    return S;
}

} // namespace controlstests
