#pragma once

// The XML exchange's rules free of any grid, so that the reader can be fuzzed on its own.

#include "platform/rtl/Types.h"

#include <cstddef>
#include <functional>

namespace xmlexchange {

// A cell text as element content (see XmlExchange.cpp); Utf8: the document is declared UTF-8,
// else every character outside ASCII goes as a character reference.
AnsiString EscapeText(const AnsiString& Cell, bool Utf8);

// Text is handed over: the store may take its storage. Record: the field is a record itself (one
// without a field element in it), not an element of a record.
using TStoreField =
    std::function<void(Integer Col, Integer Row, const AnsiString& Name, AnsiString&& Text, bool Record)>;

// Reads the document front to back and hands every field to Store with the column and row it
// belongs in (FC, FR: the first column and row), as they come: an exception of Store ends the
// reading there. Raises Exception "XML file not found" and "XMLDOM Parsing error <code> on line
// <line>" (also for a document whose entity references expand to more than 10,000,000 bytes).
// The reading also stops, raising ERudUvudError as the import limits word it, at the first start
// tag of more attributes than a row has columns, at fields held aside past the limits (an
// element's first child is held until a second one shows the element is a list) and at more
// than 1,048,576 fields without a place in the grid. BytesRead, when given, is set to how much
// of the file was read. The texts are handed on as the document holds them; the answer is
// whether a "$amp;" in them stands for an ampersand, as in the files of an earlier writer: true
// unless the document holds a character reference to a dollar sign (EscapeText writes one for
// the dollar of a text's own "$amp;").
// Raised inside the reader when libxml2 reports an error; ReadDocument turns it into its message.
struct EXmlReadError {};

bool ReadDocument(const AnsiString& FileName, bool RowsFromAttributes, Integer FC, Integer FR,
                  bool EmptyCellsAsQuotes, const TStoreField& Store, std::size_t* BytesRead = nullptr);

} // namespace xmlexchange
