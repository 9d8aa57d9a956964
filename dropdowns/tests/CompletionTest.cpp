#include "dropdowns/DropDownCompletion.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CompletionCase {
    const char* Typed; // the text before the caret
    std::size_t Caret; // byte offset of the caret
    std::vector<std::string> Values;
    Integer Expected;      // -1: no completion
    const char* Completed; // the completed text when Expected >= 0
};

// Letters whose case forms differ in length or in bytes: the typed text stays as typed and the
// value is cut only between its characters.
TEST(CompletionTest, ComparesAndCutsByCharacters)
{
    const std::vector<CompletionCase> Cases = {
        {"ap", 2, {"Banana", "Apple"}, 1, "apple"},
        // Dotless i upper-cases to a one-byte "I": the letter typed stays whole.
        {"\xC4\xB1", 2, {"Istanbul"}, 0, "\xC4\xB1stanbul"},
        // "ß" upper-cases to "SS": "s" ends inside it, "ss" covers it.
        {"s",
         1,
         {"\xC3\x9F"
          "abc",
          "sabc"},
         1,
         "sabc"},
        {"s",
         1,
         {"\xC3\x9F"
          "abc"},
         -1,
         ""},
        {"ss",
         2,
         {"\xC3\x9F"
          "abc"},
         0,
         "ssabc"},
        {"SS",
         2,
         {"\xC3\x9F"
          "abc"},
         0,
         "SSabc"},
        {"\xC3\x9F", 2, {"SSx"}, 0, "\xC3\x9Fx"},
        {"\xC3\x9F", 2, {"Sx"}, -1, ""},
        // The ligature "ﬁ" upper-cases to "FI".
        {"f", 1, {"\xEF\xAC\x81x"}, -1, ""},
        {"fi", 2, {"\xEF\xAC\x81x"}, 0, "fix"},
        {"\xC3\xA9",
         2,
         {"\xC3\x89"
          "clair"},
         0,
         "\xC3\xA9"
         "clair"},
        // A caret inside a character counts from that character's start.
        {"a\xC3\xA9", 2, {"ab"}, 0, "ab"},
        // Bytes that start no character match only themselves.
        {"\xFF",
         1,
         {"\xFE"
          "a",
          "\xFF"
          "abc"},
         1,
         "\xFF"
         "abc"},
        {"x", 0, {"x"}, -1, ""},
        {"abc", 3, {"ab"}, -1, ""},
    };
    for (const CompletionCase& C : Cases) {
        SCOPED_TRACE(C.Typed);
        AnsiString Completed = "untouched";
        const Integer Index = DadOrorUdur::CompleteFromList(
            C.Typed, C.Caret, Integer(C.Values.size()), [&](Integer I) { return C.Values[size_t(I)]; },
            Completed);
        EXPECT_EQ(Index, C.Expected);
        EXPECT_EQ(Completed, C.Expected >= 0 ? AnsiString(C.Completed) : AnsiString("untouched"));
    }
}

TEST(CompletionTest, TheCompletedTailStopsBetweenCharacters)
{
    AnsiString Long = "a";
    for (int I = 0; I < 300; ++I)
        Long += "\xC3\xA9";
    AnsiString Completed;
    ASSERT_EQ(DadOrorUdur::CompleteFromList(
                  "A", 1, 1, [&](Integer) { return Long; }, Completed),
              0);
    EXPECT_TRUE(IsValidUtf8(Completed));
    EXPECT_LE(Completed.size(), 1u + 255u);
    EXPECT_GE(Completed.size(), 1u + 254u);
    EXPECT_EQ(Completed.substr(0, 1), "A");
}

} // namespace
