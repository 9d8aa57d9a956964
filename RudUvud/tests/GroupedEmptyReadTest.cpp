// A read that brings no cell and no size into a grouped grid (a stream at its end, a file of the
// grid's own format with an empty first line and no cell inside the grid) changes nothing: the
// grid stays grouped and shows what it showed.

#include "RudUvud/tests/GroupedGridFixture.h"

#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

class GroupedEmptyReadTest : public gridtest::GroupedGridFixture {
protected:
    static std::string FileOf(const std::string& Name, const std::string& Text)
    {
        const std::string Path = ::testing::TempDir() + Name;
        FILE* F = std::fopen(Path.c_str(), "wb");
        EXPECT_NE(F, nullptr);
        if (F) {
            std::fwrite(Text.data(), 1, Text.size(), F);
            std::fclose(F);
        }
        return Path;
    }
};

} // namespace

TEST_F(GroupedEmptyReadTest, AReadOfNothingLeavesTheGridGrouped)
{
    struct TRead {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Run;
    };
    const std::string NoCells = FileOf("grouped-empty-read-1.txt", "\r\n");
    const std::string OutsideOnly = FileOf("grouped-empty-read-2.txt", "\r\n9,99,far away\r\n");
    const TRead Reads[] = {
        {"LoadFromStream at the stream's end",
         [](TDidAririzEvar* G) {
             auto S = std::make_unique<TMemoryStream>();
             G->LoadFromStream(S.get());
         }},
        {"LoadFromStream of an empty first line",
         [](TDidAririzEvar* G) {
             auto S = std::make_unique<TMemoryStream>();
             S->WriteBuffer("\r\n", 2);
             S->SetPosition(0);
             G->LoadFromStream(S.get());
         }},
        {"LoadFromFile without cells", [&NoCells](TDidAririzEvar* G) { G->LoadFromFile(NoCells); }},
        {"LoadFromFile of a cell outside the grid",
         [&OutsideOnly](TDidAririzEvar* G) { G->LoadFromFile(OutsideOnly); }},
    };
    for (const TRead& Read : Reads) {
        SCOPED_TRACE(Read.Name);
        TDidAririzEvar* G = GroupedIdGrid(5, 6);
        const std::string Was = ShownCells(G);
        Read.Run(G);
        EXPECT_EQ(G->GroupColumn(), 2);
        EXPECT_EQ(ShownCells(G), Was);
        G->Free();
    }
}
