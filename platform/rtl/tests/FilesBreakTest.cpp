// Reproducers of faults of the wildcard matcher found by trying it from outside.

#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <vector>

namespace wildcardsbreak {

// Letters compared without regard to case: a name and a mask that differ only in the case of
// their letters match, also for letters with a second lower-case form (final sigma, long s,
// micro sign, curled beta), which lowering each character alone keeps apart.
TEST(WildcardsBreak, LettersMatchInAnyCaseAlsoWhereALetterHasTwoLowerCaseForms)
{
    struct TCase {
        const char* Name;
        const char* Mask;
    };
    const std::vector<TCase> Cases{
        {"\u03bb\u03cc\u03b3\u03bf\u03c2", "\u039b\u038c\u0393\u039f\u03a3"}, // λόγος / ΛΌΓΟΣ
        {"\u03bb\u03cc\u03b3\u03bf\u03c2", "*\u03c3"},                        // final sigma, sigma
        {"\u017fun", "SUN"},                                                  // long s
        {"\u00b5m.txt", "\u039cM.TXT"},                                       // micro sign, capital mu
        {"\u03d0eta", "\u0392ETA"},                                           // curled beta
    };
    for (const TCase& C : Cases)
        EXPECT_TRUE(MatchesMask(C.Name, C.Mask)) << C.Name << " against " << C.Mask;
}

} // namespace wildcardsbreak
