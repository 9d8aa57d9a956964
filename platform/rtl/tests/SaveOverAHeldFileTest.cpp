// A save over a file that another holder has open and denies others writing (a copy of the
// program, or another part of this one, that keeps it open to write it later): the save is
// refused, as a write opened the ordinary way is, so that the holder's own writes are not lost
// to a file that no longer has a name.

#include "platform/rtl/Streams.h"

#include "platform/testing/FileContents.h"
#include "platform/testing/SaveWays.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(SaveOverAHeldFile, AHolderThatDeniesWritingKeepsTheFile)
{
    const uitest::TempFolder Dir;
    const std::string File = Dir.File("prizes.ini");
    const std::string Old = "[Prizes]\r\nCar=1\r\n";
    struct THolder {
        const char* Name;
        Word Mode;
        bool Denies;
    };
    const THolder Holders[] = {
        {"a holder that denies everything", fmOpenReadWrite | fmShareExclusive, true},
        {"a holder that denies writing", fmOpenRead | fmShareDenyWrite, true},
        {"a holder that denies nothing", fmOpenRead | fmShareDenyNone, false},
    };
    for (const THolder& H : Holders)
        for (const uitest::SaveWay& S : uitest::SaveWays()) {
            SCOPED_TRACE(std::string(S.Name) + " saved while " + H.Name + " has it open");
            uitest::WriteWholeFile(File, Old);
            auto Holder = std::make_unique<TFileStream>(File, H.Mode);
            const bool Done = S.Save(File);
            Holder.reset();
            EXPECT_EQ(Done, !H.Denies);
            EXPECT_EQ(uitest::ReadWholeFile(File), H.Denies ? Old : uitest::SavedPrizes);
        }
}
