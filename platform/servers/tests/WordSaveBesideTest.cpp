// The word processor's SaveAs writes the document beside its target before renaming it into
// place. What already stands at the name it writes beside (another user's link in a shared
// folder, a person's own file) must neither be written through nor taken away.

#include "platform/servers/Servers.h"
#include "platform/testing/SaveBeside.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Saves a one-paragraph document to Path.
void SaveDocument(const std::string& Path)
{
    Variant Word = CreateOleObject("word.application");
    Variant Doc = OleCall(OleGet(Word, "Documents"), "Add");
    OleCall(OleGet(Word, "Selection"), "TypeText", {"Prize list"});
    OleCall(Doc, "SaveAs", {Path});
    OleCall(Word, "Quit");
}

} // namespace

TEST(WordSaveBeside, WhatStandsBesideTheTargetIsLeftAlone)
{
    RegisterPlatformOleServers();
    const uitest::TempFolder Folder("word-beside");
    uitest::ExpectWhatStandsBesideIsLeftAlone(Folder.Path(), "shared.doc", SaveDocument);
}
