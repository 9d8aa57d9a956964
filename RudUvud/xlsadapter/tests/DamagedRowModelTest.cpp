// Generated damaged rows: the cell records of a row given again for cells the row already holds,
// in every record kind (NUMBER, RK, LABELSST, BOOLERR, BLANK, FORMULA) and in packed runs
// (MULRK, MULBLANK) that overlap them, in and out of column order, labels of texts other cells
// use and of one no other cell uses. A model keeps, for each column, the last record read that
// covers it. The engine reads what the model holds; saved as
// read, the book saves the same once read back; after an edit of one of the cells the save holds
// one record a cell and reads back as the model with the edit. DRAWMERE_XLS_ROW_CASES sets the
// number of rows (default 300).

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace xlstest;

namespace {

void Put16(ByteArray& B, unsigned V)
{
    B.push_back(static_cast<Byte>(V));
    B.push_back(static_cast<Byte>(V >> 8));
}

void Put32(ByteArray& B, unsigned long V)
{
    for (int i = 0; i < 4; ++i)
        B.push_back(static_cast<Byte>(V >> (8 * i)));
}

void PutDouble(ByteArray& B, double V)
{
    Byte P[8];
    std::memcpy(P, &V, 8);
    B.insert(B.end(), P, P + 8);
}

// What a cell shows: "" for none, else a kind letter and the value.
using TShown = std::string;

std::string Shown(const TXlsVariant& V)
{
    std::ostringstream S;
    switch (V.VarType) {
    case xvNumber:
    case xvDate:
        S << "n" << V.Number;
        break;
    case xvString:
        S << "s" << UTF8Encode(V.Text);
        break;
    case xvBoolean:
        S << "b" << (V.Boolean ? 1 : 0);
        break;
    default:
        break;
    }
    return S.str();
}

const Word XF = 15;
const Integer Cols = 6;    // the damaged records go into columns 0..5
const Word OtherCol = 7;   // each of rows 1..3 has a cell here, written by the engine
const Word LabelRow = 0;   // the labels s0, s1, s2 (shared strings 0, 1, 2) in columns 0..2;
                           // shared string 3 (s3) is in the table but in no cell
const Integer LastCol = 9; // edits go up to here, right of the row's cells too

} // namespace

TEST(DamagedRowModel, TheLastRecordOfACellStandsAndAnEditReplacesEveryRecordOfIt)
{
    const char* Env = std::getenv("DRAWMERE_XLS_ROW_CASES");
    const Integer Cases = Env ? std::atoi(Env) : 300;
    // The book the damaged rows go into.
    TXLSFile Base(nullptr);
    Base.Connect();
    Base.NewFile(1);
    Base.SetActiveSheet(1);
    for (Integer r = 1; r <= 3; ++r)
        Base.SetCellValue(r + 1, OtherCol + 1, TXlsVariant::FromNumber(70 + r));
    for (Integer c = 0; c < 4; ++c)
        Base.SetCellValue(LabelRow + 1, c + 1, TXlsVariant::FromString(u"s" + UTF8Decode(std::to_string(c))));
    const ByteArray BaseDoc = SaveToBytes(Base);
    const std::vector<TRec> BaseRecs = Split(ReadStream(BaseDoc, u"Workbook"));

    for (Integer Case = 0; Case < Cases; ++Case) {
        std::mt19937 Rng(static_cast<unsigned>(Case) * 104729u + 3u);
        const auto Pick = [&Rng](Integer N) {
            return static_cast<Integer>(Rng() % static_cast<unsigned>(N));
        };
        const Word Row = static_cast<Word>(1 + Pick(3)); // the last row of the sheet too
        std::map<Integer, TShown> Model;
        Model[OtherCol] = "n" + std::to_string(70 + Row);
        std::vector<TRec> Made;
        std::string Trace = "case " + std::to_string(Case) + " row " + std::to_string(Row) + ":";
        const Integer Count = 2 + Pick(5);
        for (Integer k = 0; k < Count; ++k) {
            ByteArray D;
            Put16(D, Row);
            const Integer Kind = Pick(8);
            if (Kind >= 6) { // a packed run
                const Integer N = 2 + Pick(3);
                const Integer First = Pick(Cols - N + 1);
                Put16(D, static_cast<unsigned>(First));
                for (Integer i = 0; i < N; ++i) {
                    Put16(D, XF);
                    if (Kind == 6) {
                        const Integer V = 300 + 10 * k + i;
                        Put32(D, (static_cast<unsigned long>(V) << 2) | 2);
                        Model[First + i] = "n" + std::to_string(V);
                    } else {
                        Model.erase(First + i);
                    }
                }
                Put16(D, static_cast<unsigned>(First + N - 1));
                Made.push_back({static_cast<Word>(Kind == 6 ? 0x00BD : 0x00BE), D});
                Trace += std::string(Kind == 6 ? " MULRK" : " MULBLANK") + std::to_string(First) + "-" +
                         std::to_string(First + N - 1);
                continue;
            }
            const Integer Col = Pick(Cols);
            Put16(D, static_cast<unsigned>(Col));
            Put16(D, XF);
            Word Id = 0;
            switch (Kind) {
            case 0: // NUMBER
                Id = 0x0203;
                PutDouble(D, k + 0.5);
                Model[Col] = "n" + std::to_string(k) + ".5";
                break;
            case 1: // RK, a whole number
                Id = 0x027E;
                Put32(D, (static_cast<unsigned long>(100 + k) << 2) | 2);
                Model[Col] = "n" + std::to_string(100 + k);
                break;
            case 2: { // LABELSST
                Id = 0x00FD;
                const Integer S = Pick(4);
                Put32(D, static_cast<unsigned long>(S));
                Model[Col] = "s" + std::string("s") + std::to_string(S);
                break;
            }
            case 3: // BOOLERR, a truth value
                Id = 0x0205;
                D.push_back(static_cast<Byte>(k & 1));
                D.push_back(0);
                Model[Col] = "b" + std::to_string(k & 1);
                break;
            case 4: // BLANK
                Id = 0x0201;
                Model.erase(Col);
                break;
            default: { // FORMULA =200+k with its result
                Id = 0x0006;
                PutDouble(D, 200 + k);
                Put16(D, 0);
                Put32(D, 0);
                Put16(D, 3);
                D.push_back(0x1E);
                Put16(D, static_cast<unsigned>(200 + k));
                Model[Col] = "n" + std::to_string(200 + k);
                break;
            }
            }
            Made.push_back({Id, D});
            Trace += " " + std::to_string(Id) + "@" + std::to_string(Col);
        }
        // Before or after the engine's own cell of the row.
        const bool Before = Pick(2) == 0;
        Trace += Before ? " (before its cell)" : " (after its cell)";
        SCOPED_TRACE(Trace);
        std::vector<TRec> Recs;
        bool Placed = false;
        Integer Sheet = -1;
        for (const TRec& R : BaseRecs) {
            if (R.Id == 0x0809)
                ++Sheet;
            const bool Here = Sheet == 1 && !Placed && (R.Id == 0x027E || R.Id == 0x0203) &&
                              GetWord(R.Data.data(), 0) == Row && GetWord(R.Data.data(), 2) == OtherCol;
            if (Here && Before)
                Recs.insert(Recs.end(), Made.begin(), Made.end());
            if (Sheet == 1 && R.Id == 0x00FD && GetWord(R.Data.data(), 0) == LabelRow &&
                GetWord(R.Data.data(), 2) == 3)
                continue; // s3 stays in the table alone
            Recs.push_back(R);
            if (Here && !Before)
                Recs.insert(Recs.end(), Made.begin(), Made.end());
            Placed = Placed || Here;
        }
        ASSERT_TRUE(Placed);
        const ByteArray Doc = WithWorkbookStream(BaseDoc, Join(Recs));

        const auto Check = [&](TXLSFile& F, const char* When) {
            for (Integer c = 0; c <= LastCol; ++c) {
                const auto It = Model.find(c);
                EXPECT_EQ(Shown(F.GetCellValue(Row + 1, c + 1)), It == Model.end() ? "" : It->second)
                    << When << ", column " << c;
            }
        };
        TXLSFile F(nullptr);
        OpenBytes(F, Doc, 1);
        // Saved before any cell is read, the book reads back and saves to the same bytes: the
        // string table written keeps no text only a dropped record used.
        const ByteArray AsRead = SaveToBytes(F);
        {
            TXLSFile A(nullptr);
            OpenBytes(A, AsRead, 1);
            EXPECT_TRUE(SaveToBytes(A) == AsRead) << "the save as read saves otherwise once read back";
        }
        Check(F, "read");
        // An edit of one of the columns, or of one right of the row's last cell: a number, a text
        // or nothing.
        const Integer Col = Pick(LastCol + 1);
        switch (Pick(3)) {
        case 0:
            F.SetCellValue(Row + 1, Col + 1, TXlsVariant::FromNumber(9.5));
            Model[Col] = "n9.5";
            break;
        case 1:
            F.SetCellValue(Row + 1, Col + 1, TXlsVariant::FromString(u"e"));
            Model[Col] = "se";
            break;
        default:
            F.SetCellValue(Row + 1, Col + 1, TXlsVariant());
            Model.erase(Col);
            break;
        }
        Check(F, ("after the edit of column " + std::to_string(Col)).c_str());
        const ByteArray Saved = SaveToBytes(F);
        // The sheet's place the save announces is where the sheet starts (other readers go there).
        const ByteArray Stream = ReadStream(Saved, u"Workbook");
        for (const TRec& R : Split(Stream))
            if (R.Id == 0x0085) {
                const size_t At = GetWord(R.Data.data(), 0) | (size_t(GetWord(R.Data.data(), 2)) << 16);
                ASSERT_LT(At + 2, Stream.size());
                EXPECT_EQ(GetWord(Stream.data(), static_cast<Integer>(At)), 0x0809) << "the sheet's offset";
            }
        // One record a cell in the save.
        std::map<Integer, Integer> Records;
        Sheet = -1;
        for (const TRec& R : Split(ReadStream(Saved, u"Workbook"))) {
            if (R.Id == 0x0809)
                ++Sheet;
            if (Sheet != 1 || R.Data.size() < 6 || GetWord(R.Data.data(), 0) != Row)
                continue;
            if (R.Id == 0x00BD || R.Id == 0x00BE) {
                for (Integer c = GetWord(R.Data.data(), 2); c <= GetWord(R.Data.data(), R.Data.size() - 2);
                     ++c)
                    ++Records[c];
            } else if (R.Id == 0x0203 || R.Id == 0x027E || R.Id == 0x00FD || R.Id == 0x0205 ||
                       R.Id == 0x0201 || R.Id == 0x0006 || R.Id == 0x0204) {
                ++Records[GetWord(R.Data.data(), 2)];
            }
        }
        for (const auto& [c, n] : Records)
            EXPECT_EQ(n, 1) << "records of column " << c << " in the save";
        TXLSFile G(nullptr);
        OpenBytes(G, Saved, 1);
        Check(G, ("saved after the edit of column " + std::to_string(Col)).c_str());
        if (::testing::Test::HasFailure())
            break; // one failing row is enough to read
    }
}
