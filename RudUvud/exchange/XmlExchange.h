#pragma once

// The XML exchange's rules free of any grid, so that the reader can be fuzzed on its own.

#include "platform/rtl/Types.h"

#include <functional>

namespace xmlexchange {

// A cell text as element content (see XmlExchange.cpp); Utf8: the document is declared UTF-8,
// else every character outside ASCII goes as a character reference.
AnsiString EscapeText(const AnsiString& Cell, bool Utf8);

// Text is handed over: the store may take its storage.
using TStoreField = std::function<void(Integer Col, Integer Row, const AnsiString& Name, AnsiString&& Text)>;

// Reads the document front to back and hands every field to Store with the column and row it
// belongs in (FC, FR: the first column and row), as they come: an exception of Store ends the
// reading there. Raises Exception "XML file not found" and "XMLDOM Parsing error <code> on line
// <line>" (also for a document whose entity references expand to more than 10,000,000 bytes).
// Raised inside the reader when libxml2 reports an error; ReadDocument turns it into its message.
struct EXmlReadError {};

void ReadDocument(const AnsiString& FileName, bool RowsFromAttributes, Integer FC, Integer FR,
                  bool EmptyCellsAsQuotes, const TStoreField& Store);

} // namespace xmlexchange
