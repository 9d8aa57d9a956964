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
        // Bytes that start no character read as U+FFFD, as an edit shows them: the completed text
        // is what the edit shows, and its length the length there.
        {"\xFF",
         1,
         {"\xFE"
          "a",
          "\xFF"
          "abc"},
         0,
         "\xEF\xBF\xBD"
         "a"},
        {"\xEF\xBF\xBD",
         3,
         {"\xFF"
          "abc"},
         0,
         "\xEF\xBF\xBD"
         "abc"},
        {"a",
         1,
         {"ab\xFF"
          "c"},
         0,
         "ab\xEF\xBF\xBD"
         "c"},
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

// Whole user-perceived characters, compared in their composed forms: a letter never matches the
// start of a letter with marks, an emoji never the start of one with a skin tone or of a joined
// sequence, a composed letter matches its decomposed spelling and the other way round.
TEST(CompletionTest, WholeCharactersInTheirComposedForms)
{
    const std::string E = "e\xCC\x81";        // e and a combining acute accent
    const std::string EComposed = "\xC3\xA9"; // é
    const std::string Thumb = "\xF0\x9F\x91\x8D", Tone = "\xF0\x9F\x8F\xBD";
    const std::string Man = "\xF0\x9F\x91\xA8", Joiner = "\xE2\x80\x8D", Woman = "\xF0\x9F\x91\xA9";
    const std::string Ka = "\xE3\x81\x8B", Voiced = "\xE3\x82\x99", Ga = "\xE3\x81\x8C";
    struct Case {
        std::string Typed;
        std::size_t Caret;
        std::vector<std::string> Values;
        Integer Expected;
        std::string Completed;
    };
    const std::vector<Case> Cases = {
        {"e", 1, {E + "cole", "eagle"}, 1, "eagle"},
        {"E", 1, {E + "cole"}, -1, ""},
        {EComposed, 2, {E + "cole"}, 0, (EComposed + "cole")},
        {E, 3, {EComposed + "cole"}, 0, (E + "cole")},
        {E, 1, {"e"}, -1, ""}, // the caret inside the accented e: nothing typed before it
        {Thumb, 4, {Thumb + Tone + " yes", Thumb + " no"}, 1, (Thumb + " no")},
        {(Thumb + Tone), 8, {Thumb + " no", Thumb + Tone + " yes"}, 1, (Thumb + Tone + " yes")},
        {Man, 4, {Man + Joiner + Woman + " family", Man + " man"}, 1, (Man + " man")},
        {Ka, 3, {Ka + Voiced + "n", Ka + "i"}, 1, (Ka + "i")},
        {Ga, 3, {Ka + Voiced + "n"}, 0, (Ga + "n")},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Typed);
        AnsiString Completed = "untouched";
        const Integer Index = DadOrorUdur::CompleteFromList(
            C.Typed, C.Caret, Integer(C.Values.size()), [&](Integer I) { return C.Values[size_t(I)]; },
            Completed);
        EXPECT_EQ(Index, C.Expected);
        EXPECT_EQ(Completed, C.Expected >= 0 ? C.Completed : AnsiString("untouched"));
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
