#pragma once

// What the type-ahead must answer, found the slow way: the first text, in list order, that starts
// with S (texts and S already folded); -1 for none or an empty S.

#include "platform/rtl/Types.h"

#include <string>
#include <vector>

inline Integer LinearFirst(const std::vector<std::string>& Texts, const std::string& S)
{
    if (S.empty())
        return -1;
    for (std::size_t I = 0; I < Texts.size(); ++I)
        if (Texts[I].compare(0, S.size(), S) == 0)
            return Integer(I);
    return -1;
}
