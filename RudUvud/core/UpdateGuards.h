#pragma once

// Scope guards of the grid's own brackets: each closing step runs on every way out of the scope,
// a handler's Abort() included, so that no bracket is balanced by hand.

#include "RudUvud/core/RudUvud.h"

#include "platform/rtl/Guards.h"

#include <exception>

// Raises a nesting counter while made and lowers it when the scope ends, or earlier at End()
// (for work that must run once the counter is down again, still inside the scope).
class TCounterHold {
public:
    explicit TCounterHold(Integer& Counter) : FCounter(&Counter) { ++*FCounter; }
    ~TCounterHold() { End(); }
    TCounterHold(const TCounterHold&) = delete;
    TCounterHold& operator=(const TCounterHold&) = delete;
    void End()
    {
        if (FCounter)
            --*FCounter;
        FCounter = nullptr;
    }

private:
    Integer* FCounter;
};

// When Active: redrawing held off while made, and when the scope ends the left column put back
// to Left and redrawing on again. The keys and clicks that move through whole rows keep the
// horizontal scroll with it.
class TKeepLeftColumn {
public:
    TKeepLeftColumn(TDidAririzEvar* G, bool Active, Integer Left) : FG(Active ? G : nullptr), FLeft(Left)
    {
        if (FG)
            FG->BeginUpdate();
    }
    ~TKeepLeftColumn() noexcept(false)
    {
        if (!FG)
            return;
        guards_detail::RunClosing(FUncaught, [this] {
            TScopeExit Redraw([this] { FG->EndUpdate(); });
            FG->SetLeftCol(FLeft);
        });
    }
    TKeepLeftColumn(const TKeepLeftColumn&) = delete;
    TKeepLeftColumn& operator=(const TKeepLeftColumn&) = delete;

private:
    TDidAririzEvar* FG;
    Integer FLeft;
    int FUncaught = std::uncaught_exceptions();
};
