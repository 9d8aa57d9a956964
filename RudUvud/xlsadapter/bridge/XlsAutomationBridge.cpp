/*
 * Serves a small spreadsheet automation object model under the "Excel.Application" name, backed by
 * xls file objects. Each call reaches an object's Invoke as a member name, a call kind and
 * arguments. Each member either answers from the file or hands out a new child object: workbooks,
 * a workbook, its sheets, a sheet, a range or a count. One AppState per application holds the open
 * books and the active one, and every object handed out shares it. Each BookState is shared by the
 * book, sheet and range objects over that workbook, so closing a book is seen by all of them.
 * Sheet and range objects keep only a sheet number and cell bounds, and the file has one active
 * sheet for all of them, so each call first makes its own sheet active.
 */
#include "RudUvud/xlsadapter/bridge/XlsAutomationBridge.h"

#include "RudUvud/xlsadapter/XlsFile.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// Member names are matched ignoring letter case, so "value" and "VALUE" both reach Value.
bool Is(const AnsiString& A, const char* B)
{
    return SameText(A, B);
}

// Kind is a set of call flags; any kind that includes the property-put bit counts as an
// assignment, even when other bits are set with it.
bool IsPut(int Kind)
{
    return (Kind & DISPATCH_PROPERTYPUT) != 0;
}

// One open workbook: its file and the name it was opened from or saved as.
struct BookState {
    std::unique_ptr<TXLSFile> File;
    AnsiString FileName;
};
using BookPtr = std::shared_ptr<BookState>;

// The application's shared state: every open book in the order it was added or opened, and the
// active one, which is null when none is open.
struct AppState {
    std::vector<BookPtr> Books;
    BookPtr Active;
};
using AppPtr = std::shared_ptr<AppState>;

// Every object handed out here gives "Excel.Application" as its server name.
class XlsObject : public TAutoObject {
protected:
    AnsiString ServerName() const override { return "Excel.Application"; }
};

// "A1", "$B$2", "A1:C3": columns and rows from 1; false for anything else.
bool ParseCell(const AnsiString& Text, Integer& Col, Integer& Row)
{
    // An optional $ comes first, then one to three letters read as a base-26 column with A = 1 (AA
    // = 1*26+1 = 27), then an optional $, then at most six digits as the row. The whole text must
    // be consumed, so the caller splits a range at its colon first. Example: "$IV$65536" gives
    // column 9*26+22 = 256 and row 65536, the largest accepted; "IW1" gives column 257 and is
    // refused.
    std::size_t i = 0;
    if (i < Text.size() && Text[i] == '$')
        ++i;
    Col = 0;
    const std::size_t ColStart = i;
    // Reading stops after three letters; a fourth letter is then left unread and fails the
    // end-of-text test.
    while (i < Text.size() && std::isalpha(static_cast<unsigned char>(Text[i])) && i - ColStart < 3)
        Col = Col * 26 + (std::toupper(static_cast<unsigned char>(Text[i++])) - 'A' + 1);
    if (i == ColStart)
        return false;
    if (i < Text.size() && Text[i] == '$')
        ++i;
    Row = 0;
    const std::size_t RowStart = i;
    while (i < Text.size() && std::isdigit(static_cast<unsigned char>(Text[i])) && i - RowStart < 6)
        Row = Row * 10 + (Text[i++] - '0');
    return i == Text.size() && i > RowStart && Col >= 1 && Col <= 256 && Row >= 1 && Row <= 65536;
}

// The absolute form, with $ before both the column letters and the row.
AnsiString CellAddress(Integer Col, Integer Row)
{
    return "$" + EncodeColumn(Col) + "$" + std::to_string(Row);
}

// A rectangular block of one sheet: rows FR1..FR2 and columns FC1..FC2, counted from 1, with FR1
// <= FR2 and FC1 <= FC2 as SheetObject builds it.
class RangeObject : public XlsObject {
public:
    RangeObject(BookPtr B, Integer Sheet, Integer R1, Integer C1, Integer R2, Integer C2)
        : FBook(std::move(B)), FSheet(Sheet), FR1(R1), FC1(C1), FR2(R2), FC2(C2)
    {
    }
    Variant Invoke(const AnsiString& Name, int Kind, const std::vector<Variant>& Args,
                   const std::vector<TNamedArg>& Named) override
    {
        TXLSFile& F = *FBook->File;
        // The file has one active sheet shared by every object over this book, so this range's
        // sheet is made active before any cell is read or written.
        F.SetActiveSheet(FSheet);
        // Value, Value2 and Text are handled alike, reading and writing the same cell values.
        if (Is(Name, "Value") || Is(Name, "Value2") || Is(Name, "Text")) {
            if (IsPut(Kind)) {
                if (Args.empty())
                    ServerError("A value is needed.");
                // The value being put is the last argument, after any index arguments the caller
                // passed.
                PutValue(F, Args.back());
                return Variant();
            }
            return GetValue(F);
        }
        if (Is(Name, "Address")) {
            const AnsiString First = CellAddress(FC1, FR1);
            // A single cell gives one absolute address; a block gives both corners joined by a
            // colon.
            return FR1 == FR2 && FC1 == FC2 ? First : First + ":" + CellAddress(FC2, FR2);
        }
        // Row and Column give the top-left corner of the block.
        if (Is(Name, "Row"))
            return FR1;
        if (Is(Name, "Column"))
            return FC1;
        // Rows and Columns answer only Count; for rows 2..5, Rows.Count is 5-2+1 = 4.
        if (Is(Name, "Rows") || Is(Name, "Columns"))
            return AutoVariant(
                std::make_shared<CountObject>(Is(Name, "Rows") ? FR2 - FR1 + 1 : FC2 - FC1 + 1));
        UnknownMember(Name);
    }

private:
    // A count and nothing else (Range.Rows.Count).
    class CountObject : public XlsObject {
    public:
        explicit CountObject(Integer N) : FN(N) {}
        Variant Invoke(const AnsiString& Name, int, const std::vector<Variant>&,
                       const std::vector<TNamedArg>&) override
        {
            if (Is(Name, "Count"))
                return FN;
            UnknownMember(Name);
        }

    private:
        Integer FN;
    };

    // Numbers and dates both come back as a plain number, so a date reads as its serial value; any
    // other cell kind reads as Empty.
    static Variant CellVariant(const TXlsVariant& V)
    {
        switch (V.VarType) {
        case xvNumber:
        case xvDate:
            return V.Number;
        case xvString:
            return V.Text;
        case xvBoolean:
            return V.Boolean;
        default:
            return Variant();
        }
    }

    Variant GetValue(TXLSFile& F) const
    {
        // A single cell returns a scalar. A block returns a 2-D array counted from 1: for example,
        // B2:C4 gives bounds 1..3 by 1..2, and element (1,1) holds B2.
        if (FR1 == FR2 && FC1 == FC2)
            return CellVariant(F.GetCellValue(FR1, FC1));
        Variant A = VarArrayCreate({1, FR2 - FR1 + 1, 1, FC2 - FC1 + 1}, varVariant);
        for (Integer R = FR1; R <= FR2; ++R)
            for (Integer C = FC1; C <= FC2; ++C)
                A.PutElement({R - FR1 + 1, C - FC1 + 1}, CellVariant(F.GetCellValue(R, C)));
        return A;
    }

    static void PutCell(TXLSFile& F, Integer Row, Integer Col, const Variant& V)
    {
        // varTypeMask strips the array and by-reference flags, so only the base type is compared.
        // Empty is tested first and clears the cell. Anything that is not boolean, string or date
        // is written as a number through AsDouble, so the integer 5 is stored as 5.0.
        const TVarType T = V.VType() & varTypeMask;
        if (V.IsEmpty())
            F.SetCellValue(Row, Col, TXlsVariant::Empty());
        else if (T == varBoolean)
            F.SetCellValue(Row, Col, TXlsVariant::FromBoolean(V.AsBoolean()));
        else if (T == varOleStr || T == varString)
            F.SetCellString(Row, Col, V.AsWideString(), WideString(), WideString());
        else if (T == varDate)
            F.SetCellValue(Row, Col, TXlsVariant::FromDate(V.AsDouble()));
        else
            F.SetCellValue(Row, Col, TXlsVariant::FromNumber(V.AsDouble()));
    }

    void PutValue(TXLSFile& F, const Variant& V)
    {
        // A scalar fills every cell of the block with the same value.
        if (!V.IsArray()) {
            for (Integer R = FR1; R <= FR2; ++R)
                for (Integer C = FC1; C <= FC2; ++C)
                    PutCell(F, R, C, V);
            return;
        }
        // An array is laid on the block from its low bounds, and its upper bounds are clipped to
        // the block's size. Example: block A1:C2 with a 5-by-2 array counted from 1 gives H1 =
        // min(5, 1+1) = 2 and H2 = min(2, 1+2) = 2. Rows 1..2 of columns A..B are written, and
        // column C is left as it was.
        const Integer L1 = V.ArrayLowBound(1), L2 = V.ArrayLowBound(2);
        const Integer H1 = std::min(V.ArrayHighBound(1), L1 + FR2 - FR1);
        const Integer H2 = std::min(V.ArrayHighBound(2), L2 + FC2 - FC1);
        for (Integer I = L1; I <= H1; ++I)
            for (Integer J = L2; J <= H2; ++J)
                PutCell(F, FR1 + I - L1, FC1 + J - L2, V.GetElement({I, J}));
    }

    // Shared with the book and sheet objects over the same workbook.
    BookPtr FBook;
    Integer FSheet, FR1, FC1, FR2, FC2;
};

// One sheet, kept as its position from 1 in the workbook rather than by name.
class SheetObject : public XlsObject {
public:
    SheetObject(BookPtr B, Integer Sheet) : FBook(std::move(B)), FSheet(Sheet) {}
    Variant Invoke(const AnsiString& Name, int Kind, const std::vector<Variant>& Args,
                   const std::vector<TNamedArg>& Named) override
    {
        TXLSFile& F = *FBook->File;
        // The position is checked against the current sheet count on every call before it is made
        // active.
        if (FSheet < 1 || FSheet > F.SheetCount())
            ServerError("The sheet no longer exists.");
        F.SetActiveSheet(FSheet);
        if (Is(Name, "Name")) {
            if (IsPut(Kind)) {
                // The new name is the last argument, as with Range.Value.
                F.SetActiveSheetName(Args.back().AsWideString());
                return Variant();
            }
            return F.GetActiveSheetName();
        }
        if (Is(Name, "Index"))
            return FSheet;
        // Both make this the sheet the workbook shows, which Workbook.ActiveSheet reads back
        // through SelectedSheet.
        if (Is(Name, "Activate") || Is(Name, "Select")) {
            F.SelectSheet(FSheet);
            return Variant();
        }
        if (Is(Name, "Range")) {
            // Cell1 may be passed by position or by name. The text is split at its first colon;
            // without a colon the first part is the whole text and the range is a single cell.
            const AnsiString A = Arg(Args, Named, 0, "Cell1").AsString();
            const std::size_t Colon = A.find(':');
            Integer C1 = 0, R1 = 0, C2 = 0, R2 = 0;
            if (!ParseCell(A.substr(0, Colon), C1, R1))
                ServerError("The range \"" + A + "\" is not a cell address.");
            C2 = C1;
            R2 = R1;
            if (Colon != AnsiString::npos && !ParseCell(A.substr(Colon + 1), C2, R2))
                ServerError("The range \"" + A + "\" is not a cell address.");
            // The corners are ordered here, so "C3:A1" gives the same block as "A1:C3".
            return Make(std::min(R1, R2), std::min(C1, C2), std::max(R1, R2), std::max(C1, C2));
        }
        if (Is(Name, "Cells")) {
            const Integer R = Arg(Args, Named, 0, "RowIndex").AsInteger();
            const Integer C = Arg(Args, Named, 1, "ColumnIndex").AsInteger();
            // These are the same bounds ParseCell enforces: rows 1..65536 and columns 1..256.
            if (R < 1 || R > 65536 || C < 1 || C > 256)
                ServerError("The cell is outside the sheet.");
            return Make(R, C, R, C);
        }
        if (Is(Name, "UsedRange"))
            return UsedRange(F);
        UnknownMember(Name);
    }

private:
    Variant Make(Integer R1, Integer C1, Integer R2, Integer C2) const
    {
        return AutoVariant(std::make_shared<RangeObject>(FBook, FSheet, R1, C1, R2, C2));
    }

    // From the first to the last cell that holds anything; A1 for an empty sheet.
    Variant UsedRange(TXLSFile& F) const
    {
        // C1 starts at 257, above any column, and R1 at 0 as a none-found mark. Each non-empty row
        // widens the box with the column at its index 1 as left and at index N as right. Example:
        // row 2 with columns 3..5 and row 4 with column 2 give columns min(3,2) = 2 to max(5,2) =
        // 5, so the box is B2:E4.
        Integer R1 = 0, R2 = 0, C1 = 257, C2 = 0;
        for (Integer R = 1; R <= F.MaxRow(); ++R) {
            const Integer N = F.ColIndexCount(R);
            if (N == 0)
                continue;
            if (R1 == 0)
                R1 = R;
            R2 = R;
            C1 = std::min(C1, F.ColByIndex(R, 1));
            C2 = std::max(C2, F.ColByIndex(R, N));
        }
        if (R1 == 0)
            return Make(1, 1, 1, 1);
        return Make(R1, C1, R2, C2);
    }

    BookPtr FBook;
    Integer FSheet;
};

class SheetsObject : public XlsObject {
public:
    explicit SheetsObject(BookPtr B) : FBook(std::move(B)) {}
    Variant Invoke(const AnsiString& Name, int, const std::vector<Variant>& Args,
                   const std::vector<TNamedArg>& Named) override
    {
        TXLSFile& F = *FBook->File;
        // The number of sheets in the workbook.
        if (Is(Name, "Count"))
            return F.SheetCount();
        if (Is(Name, "Item"))
            return Item(FBook, Arg(Args, Named, 0, "Index"));
        if (Is(Name, "Add")) {
            // A new sheet before the shown one, which it replaces as the shown sheet.
            const Integer Before = std::max(1, FBook->File->SelectedSheet());
            F.InsertAndCopySheets(-1, Before, 1);
            F.SelectSheet(Before);
            // The returned object names the new sheet by the position it was inserted at.
            return AutoVariant(std::make_shared<SheetObject>(FBook, Before));
        }
        UnknownMember(Name);
    }

    // A sheet by number (from 1) or by name.
    static Variant Item(const BookPtr& B, const Variant& Index)
    {
        TXLSFile& F = *B->File;
        // A string index is looked up by name, ignoring letter case, in sheet order. The search
        // leaves the active sheet on the last one tried, and every sheet or range call sets its
        // own sheet anyway. Any other non-empty index is read as a number from 1. Empty, unmatched
        // or out-of-range indexes all reach the subscript error below.
        const TVarType T = Index.VType() & varTypeMask;
        if (T == varOleStr || T == varString) {
            const WideString Wanted = Index.AsWideString();
            for (Integer i = 1; i <= F.SheetCount(); ++i) {
                F.SetActiveSheet(i);
                if (WideSameText(F.GetActiveSheetName(), Wanted))
                    return AutoVariant(std::make_shared<SheetObject>(B, i));
            }
        } else if (!Index.IsEmpty()) {
            const Integer N = Index.AsInteger();
            if (N >= 1 && N <= F.SheetCount())
                return AutoVariant(std::make_shared<SheetObject>(B, N));
        }
        throw EOleException("Subscript out of range", DISP_E_EXCEPTION, "Excel.Application");
    }

private:
    BookPtr FBook;
};

// A workbook as seen through the application; through FApp it can remove its own book from the
// shared list.
class BookObject : public XlsObject {
public:
    BookObject(AppPtr A, BookPtr B) : FApp(std::move(A)), FBook(std::move(B)) {}
    Variant Invoke(const AnsiString& Name, int Kind, const std::vector<Variant>& Args,
                   const std::vector<TNamedArg>& Named) override
    {
        // Close resets the shared File, so every book object over the same workbook refuses
        // further calls.
        if (!FBook->File)
            ServerError("The workbook is closed.");
        if (Is(Name, "Sheets") || Is(Name, "Worksheets")) {
            const Variant Index = Arg(Args, Named, 0, "Index");
            // Sheets(n) with an index returns that sheet directly; without one it returns the
            // collection.
            if (!Index.IsEmpty())
                return SheetsObject::Item(FBook, Index);
            return AutoVariant(std::make_shared<SheetsObject>(FBook));
        }
        if (Is(Name, "ActiveSheet"))
            return AutoVariant(std::make_shared<SheetObject>(FBook, FBook->File->SelectedSheet()));
        if (Is(Name, "Name"))
            return ExtractFileName(FBook->FileName);
        if (Is(Name, "FullName"))
            return FBook->FileName;
        // Saved always reads True, and a put to it is ignored.
        if (Is(Name, "Saved"))
            return IsPut(Kind) ? Variant() : Variant(true);
        if (Is(Name, "SaveAs")) {
            SaveAs(Arg(Args, Named, 0, "Filename").AsString());
            return Variant();
        }
        if (Is(Name, "Save")) {
            // A book made by Add has no file name until SaveAs gives it one.
            if (FBook->FileName.empty())
                ServerError("The workbook has no file name yet.");
            SaveAs(FBook->FileName);
            return Variant();
        }
        if (Is(Name, "Close")) {
            const Variant Save = Arg(Args, Named, 0, "SaveChanges");
            // Saves only when SaveChanges is given and true and the book has a file name; an
            // unnamed new book closes without saving.
            if (!Save.IsEmpty() && Save.AsBoolean() && !FBook->FileName.empty())
                SaveAs(FBook->FileName);
            Close();
            return Variant();
        }
        UnknownMember(Name);
    }

private:
    void SaveAs(const AnsiString& FileName)
    {
        // The workbook's own save writes beside the file and puts it in place once complete,
        // never through what stands beside it.
        try {
            FBook->File->Save(false, FileName, nullptr);
        } catch (const Exception& E) {
            ServerError("The file " + FileName + " cannot be written: " + E.Message());
        }
        // The name is recorded after Save returns, so a later Save or Close reuses the last name
        // written.
        FBook->FileName = FileName;
    }

    void Close()
    {
        // If the closed book was active, the last remaining book in the list becomes active, or
        // none when the list is empty.
        auto& L = FApp->Books;
        L.erase(std::remove(L.begin(), L.end(), FBook), L.end());
        if (FApp->Active == FBook)
            FApp->Active = L.empty() ? nullptr : L.back();
        // Disconnect runs before the file object is destroyed. The BookState itself lives on while
        // any object still holds it, with a null File.
        FBook->File->Disconnect();
        FBook->File.reset();
    }

    AppPtr FApp;
    BookPtr FBook;
};

class BooksObject : public XlsObject {
public:
    explicit BooksObject(AppPtr A) : FApp(std::move(A)) {}
    Variant Invoke(const AnsiString& Name, int, const std::vector<Variant>& Args,
                   const std::vector<TNamedArg>& Named) override
    {
        if (Is(Name, "Count"))
            return Integer(FApp->Books.size());
        if (Is(Name, "Item")) {
            const Integer N = Arg(Args, Named, 0, "Index").AsInteger();
            // Item numbers from 1, in the order books were added or opened.
            if (N < 1 || N > Integer(FApp->Books.size()))
                ServerError("Subscript out of range");
            return AutoVariant(std::make_shared<BookObject>(FApp, FApp->Books[static_cast<size_t>(N - 1)]));
        }
        if (Is(Name, "Add") || Is(Name, "Open")) {
            auto B = std::make_shared<BookState>();
            // The server's own files may replace files (SaveAs over an existing workbook).
            B->File = std::make_unique<TXLSFile>(nullptr, true);
            // The file is connected before it is filled; Close and Quit disconnect it again.
            B->File->Connect();
            if (Is(Name, "Add")) {
                // One sheet; FileName stays empty until SaveAs.
                B->File->NewFile(1);
            } else {
                const AnsiString FileName = Arg(Args, Named, 0, "Filename").AsString();
                try {
                    B->File->OpenFile(FileName);
                } catch (const Exception& E) {
                    ServerError("The file " + FileName + " cannot be opened: " + E.Message());
                }
                // Name and FullName later derive from this path exactly as it was passed.
                B->FileName = FileName;
            }
            FApp->Books.push_back(B);
            // A newly added or opened book becomes the active one.
            FApp->Active = B;
            return AutoVariant(std::make_shared<BookObject>(FApp, B));
        }
        UnknownMember(Name);
    }

private:
    AppPtr FApp;
};

// The active cell of a program without a window: the first cell.
class ActiveCellObject : public XlsObject {
public:
    // Row and Column both read 1, which is cell A1.
    Variant Invoke(const AnsiString& Name, int, const std::vector<Variant>&,
                   const std::vector<TNamedArg>&) override
    {
        if (Is(Name, "Row") || Is(Name, "Column"))
            return 1;
        UnknownMember(Name);
    }
};

class XlsApplication : public XlsObject {
public:
    Variant Invoke(const AnsiString& Name, int Kind, const std::vector<Variant>&,
                   const std::vector<TNamedArg>&) override
    {
        // Each call returns a new collection object over the same shared AppState.
        if (Is(Name, "Workbooks"))
            return AutoVariant(std::make_shared<BooksObject>(FApp));
        if (Is(Name, "ActiveWorkbook")) {
            if (!FApp->Active)
                ServerError("No workbook is open.");
            return AutoVariant(std::make_shared<BookObject>(FApp, FApp->Active));
        }
        if (Is(Name, "ActiveSheet")) {
            if (!FApp->Active)
                ServerError("No workbook is open.");
            // Answered by asking a book object over the active book for its ActiveSheet.
            return OleGet(AutoVariant(std::make_shared<BookObject>(FApp, FApp->Active)), "ActiveSheet");
        }
        if (Is(Name, "ActiveCell"))
            return AutoVariant(std::make_shared<ActiveCellObject>());
        // These display switches are accepted and ignored; reading any of them gives False.
        if (Is(Name, "Visible") || Is(Name, "DisplayAlerts") || Is(Name, "ScreenUpdating") ||
            Is(Name, "Interactive"))
            return IsPut(Kind) ? Variant() : Variant(false);
        if (Is(Name, "Quit")) {
            // Disconnects every file still open, then empties the list and clears the active book.
            for (auto& B : FApp->Books)
                if (B->File)
                    B->File->Disconnect();
            FApp->Books.clear();
            FApp->Active = nullptr;
            return Variant();
        }
        UnknownMember(Name);
    }

private:
    // Each application object gets its own workbook list.
    AppPtr FApp = std::make_shared<AppState>();
};

} // namespace

std::shared_ptr<TAutoObject> NewXlsApplication()
{
    return std::make_shared<XlsApplication>();
}

void RegisterXlsOleServer()
{
    // NewXlsApplication is the factory registered for making application objects.
    RegisterOleServer("Excel.Application", NewXlsApplication);
}
