// The spreadsheet automation server's SaveAs (behind the grid's SaveToXLS) writes the workbook
// beside its target before renaming it into place. What already stands at the name it writes
// beside (another user's link in a shared folder, a person's own file) must neither be written
// through nor taken away.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/xlsadapter/bridge/XlsAutomationBridge.h"

#include "RudUvud/xlsadapter/tests/XlsTestSupport.h"
#include "platform/testing/SaveBeside.h"

#include <gtest/gtest.h>

#include <string>

TEST(XlsSaveBeside, WhatStandsBesideTheTargetIsLeftAlone)
{
    RegisterXlsOleServer();
    TForm* Form = gridtest::NewForm();
    TDidAririzEvar* G = gridtest::NewShownGrid(Form, 2, 2);
    G->SetCells(0, 0, "Prize");
    G->SetCells(1, 0, "3");
    const xlstest::TempDir Dir;
    uitest::ExpectWhatStandsBesideIsLeftAlone(Dir.Path(), "shared.xls",
                                              [G](const std::string& Target) { G->SaveToXLS(Target, true); });
    Form->Free();
    UnregisterOleServer("Excel.Application");
}
