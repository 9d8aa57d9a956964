// A spreadsheet automation server for tests: it records what it is sent and serves one workbook
// of two sheets, whose used range and values a test sets.
#pragma once

#include "platform/win/Automation.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fakesheet {

// A spreadsheet server that records what it is sent and serves one workbook of two sheets.
struct TSheetLog {
    std::vector<std::string> Calls;
    std::map<std::string, Variant> Values; // range address -> value put
    std::string UsedRange = "$B$2:$C$3";
    Variant Used;
};

class TFakeObject : public TAutoObject {
public:
    TFakeObject(std::shared_ptr<TSheetLog> L, std::string Kind, std::string Name = "")
        : Log(std::move(L)), Kind(std::move(Kind)), SheetName(std::move(Name))
    {
    }
    Variant Invoke(const AnsiString& Name, int Kind_, const std::vector<Variant>& Args,
                   const std::vector<TNamedArg>& Named) override
    {
        std::string Call = Kind + "." + Name;
        for (const Variant& A : Args)
            if (!A.IsArray() && (A.VType() & varTypeMask) != varDispatch)
                Call += " " + VarToStr(A);
        for (const TNamedArg& A : Named)
            Call += " " + A.Name + "=" + VarToStr(A.Value);
        Log->Calls.push_back(Call);
        auto Obj = [&](const char* K, std::string N = "") {
            return AutoVariant(std::make_shared<TFakeObject>(Log, K, N));
        };
        if (Name == "WorkBooks" || Name == "WorkSheets")
            return Obj(Name == "WorkBooks" ? "Books" : "Sheets");
        if (Name == "Add" || Name == "Open")
            return Obj(Kind == "Books" ? "Book" : "Sheet", "New");
        if (Name == "Count")
            return Kind == "Books" ? 0 : 2;
        if (Name == "Sheets" || Name == "item")
            return Args.empty() ? Obj("Sheets") : Obj("Sheet", Args[0].AsInteger() == 1 ? "First" : "Second");
        if (Name == "ActiveSheet")
            return Obj("Sheet", "First");
        if (Name == "Name")
            return AnsiString(SheetName);
        if (Name == "UsedRange")
            return Obj("Used");
        if (Name == "Address")
            return AnsiString(Log->UsedRange);
        if (Name == "Range")
            return Obj("Range", Args[0].AsString());
        if (Name == "Value") {
            if (Kind_ & DISPATCH_PROPERTYPUT)
                Log->Values[SheetName] = Args.back();
            return Log->Used;
        }
        return Variant();
    }
    std::shared_ptr<TSheetLog> Log;
    std::string Kind, SheetName;
};

} // namespace fakesheet
