#pragma once

// State of the exchange part: comma-separated files, the XML encoding, clearing, change
// notifiers, printing and the runtime services. Held by the grid as FXchg; only the exchange
// sources (and those reading its fields) include this header.

#include "RudUvud/exchange/GridPrintState.h"
#include "RudUvud/exchange/GridRuntimeState.h"
#include "RudUvud/exchange/GridSettings.h"

#include "platform/forms/Grids.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TCellGraphic;
class TRudUvudUndoRedo;

// Settings of the comma-separated file exchange.
struct TGridCsvState {
    char Separator = '\0'; // '\0': "," when writing, detected when reading
    bool TildeLineBreaks = false;
    bool QuoteAll = false;
    bool EmptyCellsAsQuotes = true;
    bool ReadFirstLine = true;
    bool Multilinecells = false;
    bool OemConvert = false; // files in the OEM code page
};

struct TGridExchangeState {
    TGridCsvState Csv;                     // comma-separated files (exchange/CsvFiles.cpp)
    AnsiString XMLEncoding = "ISO-8859-1"; // written in the XML declaration
    bool KeepPropsOnClear = false;         // clearing empties texts only
    // The undo step of the clear in progress (exchange/RowEdits.cpp, ClearRect): the clears
    // nested in the outermost one join its step, opened at the first cell that changes.
    Integer ClearDepth = 0;
    TRudUvudUndoRedo* ClearUndo = nullptr;
    // Above 0 while the grid clears cells as part of a load, which records no step.
    Integer UnrecordedClears = 0;
    // Above 0 while a read of a file or stream gives the grid back should it fail (TReadBack).
    Integer ReadDepth = 0;
    std::vector<TGridChangeNotifier*> Notifiers; // in registration order
    TGridPrintState Print;                       // the grid's own printing (exchange/PrintPages.cpp)
    // The window procedure, panning and cell controls (exchange/WindowProc.cpp).
    TGridRuntimeState Runtime;
    // The graphics the program lent to cells (AddBitmap and the like) as the looks recorded for
    // undo name them: by their place here (exchange/CellStream.cpp, CellLook). Each is a copy
    // that only names the program's objects, kept once for every different one.
    std::vector<std::shared_ptr<TCellGraphic>> LentGraphics;
    std::map<std::string, std::size_t> LentGraphicPlaces;
};
