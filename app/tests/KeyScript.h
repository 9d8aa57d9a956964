#pragma once

// Keys as a person types them, written once for both ways the program's tests drive it: posted
// at once into the headless backend's input, and sent through xdotool to the program on a real
// X server. A stroke is an X key name with optional modifiers ("F2", "ctrl+End", "Page_Down",
// "Return"); Text() turns text into strokes, one per character.

#include "platform/win/Windows.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace keyscript {

using Script = std::vector<std::string>;

// The strokes that type Text on a US keyboard (letters, digits, blank, a few signs).
inline Script Text(const std::string& Text)
{
    Script S;
    for (char C : Text) {
        if (C >= 'a' && C <= 'z')
            S.push_back(std::string(1, C));
        else if (C >= 'A' && C <= 'Z')
            S.push_back("shift+" + std::string(1, char(C - 'A' + 'a')));
        else if (C >= '0' && C <= '9')
            S.push_back(std::string(1, C));
        else if (C == ' ')
            S.push_back("space");
        else if (C == '-')
            S.push_back("minus");
        else
            throw std::invalid_argument(std::string("no stroke types ") + C);
    }
    return S;
}

inline Script operator+(Script A, const Script& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

struct Stroke {
    std::vector<UINT> Modifiers;
    UINT Vk = 0;
};

inline Stroke Parse(const std::string& Name)
{
    Stroke K;
    std::string Rest = Name;
    for (std::size_t Plus; (Plus = Rest.find('+')) != std::string::npos; Rest.erase(0, Plus + 1)) {
        const std::string M = Rest.substr(0, Plus);
        K.Modifiers.push_back(M == "ctrl" ? VK_CONTROL : M == "shift" ? VK_SHIFT : M == "alt" ? VK_MENU : 0);
        if (!K.Modifiers.back())
            throw std::invalid_argument("no modifier " + M);
    }
    struct Named {
        const char* Name;
        UINT Vk;
    };
    static const Named Keys[] = {{"Return", VK_RETURN},  {"Escape", VK_ESCAPE},   {"Tab", VK_TAB},
                                 {"space", VK_SPACE},    {"minus", VK_OEM_MINUS}, {"End", VK_END},
                                 {"Home", VK_HOME},      {"Up", VK_UP},           {"Down", VK_DOWN},
                                 {"Left", VK_LEFT},      {"Right", VK_RIGHT},     {"Page_Up", VK_PRIOR},
                                 {"Page_Down", VK_NEXT}, {"BackSpace", VK_BACK},  {"Delete", VK_DELETE}};
    for (const Named& N : Keys)
        if (Rest == N.Name)
            K.Vk = N.Vk;
    if (Rest.size() == 1 && ((Rest[0] >= 'a' && Rest[0] <= 'z') || (Rest[0] >= '0' && Rest[0] <= '9')))
        K.Vk = UINT(Rest[0] >= 'a' ? Rest[0] - 'a' + 'A' : Rest[0]);
    if (Rest.size() >= 2 && Rest[0] == 'F' && Rest.find_first_not_of("0123456789", 1) == std::string::npos)
        K.Vk = UINT(VK_F1 + std::stoi(Rest.substr(1)) - 1);
    if (!K.Vk)
        throw std::invalid_argument("no key " + Name);
    return K;
}

// Queues every stroke into the (headless) input at once, handling none: the program reads them
// as it comes to them, as it does keys typed ahead of it.
inline void Post(const Script& S)
{
    for (const std::string& Name : S) {
        const Stroke K = Parse(Name);
        for (UINT M : K.Modifiers)
            InputKey(M, true);
        InputKey(K.Vk, true);
        InputKey(K.Vk, false);
        for (auto M = K.Modifiers.rbegin(); M != K.Modifiers.rend(); ++M)
            InputKey(*M, false);
    }
}

// One xdotool command that sends every stroke with no delay between them.
inline std::string Xdotool(const Script& S)
{
    std::string Command = "xdotool key --delay 0";
    for (const std::string& Name : S) {
        Parse(Name); // refuses a name the headless side would not know
        Command += " " + Name;
    }
    return Command;
}

} // namespace keyscript
