// XML documents written under any declared encoding, read back by xmllint.

#include "RudUvud/tests/ExchangeTestGrid.h"

#include "platform/rtl/Files.h"
#include "platform/testing/Commands.h"

#include <fstream>
#include <string>
#include <vector>

namespace xmlencoding {

class XmlDeclaredEncoding : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 6);
        G->SetBounds(0, 0, 500, 250);
        G->SetDefaultColWidth(90);
        G->SetDefaultRowHeight(30);
        uitest::PumpUntilIdle();
    }
    void TearDown() override { Form->Free(); }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

// Every document SaveToXML reports written is one an XML reader reads, whatever encoding name it
// declares: a name the writer cannot honour (an encoding of other code units, a name that is no
// encoding name) is refused, or the document declares what it holds.
TEST_F(XmlDeclaredEncoding, SaveToXMLWritesOnlyDocumentsItsDeclarationLetsBeRead)
{
    if (std::system("xmllint --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    const std::string Path = exchangetest::TempPath("encoding", ".xml");
    G->SetCells(1, 1, "\xc3\xa9t\xc3\xa9");
    for (const char* Encoding : {"UTF-16", "UTF-32", "EBCDIC-US", "not an encoding", "x?>", ""}) {
        SCOPED_TRACE(testing::Message() << "encoding \"" << Encoding << "\"");
        std::remove(Path.c_str());
        G->SetXMLEncodingName(Encoding);
        try {
            G->SaveToXML(Path, "LIST", "REC", nullptr, true);
        } catch (const Exception&) {
            EXPECT_FALSE(FileExists(Path)) << "a refused document is not written";
            continue;
        }
        EXPECT_EQ(std::system(("xmllint --noout " + uitest::ShellQuote(Path) + " 2>/dev/null").c_str()), 0)
            << "written and reported, but unreadable: " << uitest::ReadWholeFile(Path).substr(0, 60);
    }
}

// Encoding names of single bytes that agree with ASCII, as numbered families write them: each one
// the writer takes names an encoding that exists, so a reader reads the document; a number the
// family does not have is refused.
TEST_F(XmlDeclaredEncoding, NumberedEncodingNamesAreTakenOnlyWhenTheyExist)
{
    if (std::system("xmllint --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    const std::string Path = exchangetest::TempPath("numbered", ".xml");
    G->SetCells(1, 1, "\xc3\xa9t\xc3\xa9");
    for (const char* Encoding : {"ISO-8859-15", "ISO-8859-12", "ISO8859-12", "WINDOWS-1252", "LATIN10"}) {
        SCOPED_TRACE(testing::Message() << "encoding \"" << Encoding << "\"");
        std::remove(Path.c_str());
        G->SetXMLEncodingName(Encoding);
        try {
            G->SaveToXML(Path, "LIST", "REC", nullptr, true);
        } catch (const Exception&) {
            EXPECT_FALSE(FileExists(Path)) << "a refused document is not written";
            continue;
        }
        EXPECT_EQ(std::system(("xmllint --noout " + uitest::ShellQuote(Path) + " 2>/dev/null").c_str()), 0)
            << "written and reported, but unreadable: " << uitest::ReadWholeFile(Path).substr(0, 60);
    }
}

// Encoding names against what the writer really writes (ASCII with character references, or
// UTF-8): a name is taken exactly when it names an encoding a reader decodes that text with, and
// the document then reads back with the cell's text; a refused name leaves the file that was there
// untouched.
TEST_F(XmlDeclaredEncoding, EncodingNamesAreTakenExactlyWhenAReaderDecodesTheDocument)
{
    if (std::system("xmllint --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    struct TName {
        const char* Name;
        bool Taken;
    };
    const TName Names[] = {
        {"UTF-8", true},         {"utf8", true},        {"US-ASCII", true},         {"ISO-8859-1", true},
        {"iso-8859-15", true},   {"ISO8859-16", true},  {"LATIN10", true},          {"WINDOWS-1252", true},
        {"CP1250", true},        {"CP850", true},       {"KOI8-R", true},           {"ISO-8859-11", true},
        {"ISO-8859-12", false},  {"ISO8859-12", false}, {"ISO-8859-17", false},     {"LATIN11", false},
        {"WINDOWS-1259", false}, {"CP1259", false},     {"UTF-16", false},          {"UTF-16LE", false},
        {"UTF-32", false},       {"UCS-2", false},      {"EBCDIC-US", false},       {"IBM037", false},
        {"ISO 8859-1", false},   {"8859-1", false},     {"ISO_8859-1:1987", false}, {"", false},
    };
    const std::string Path = exchangetest::TempPath("names", ".xml");
    const std::string Text = "\xc3\xa9t\xc3\xa9 & <b>";
    G->SetCells(1, 1, Text);
    for (const TName& N : Names) {
        SCOPED_TRACE(testing::Message() << "encoding \"" << N.Name << "\"");
        std::ofstream(Path, std::ios::binary | std::ios::trunc) << "what was there";
        G->SetXMLEncodingName(N.Name);
        bool Taken = true;
        try {
            G->SaveToXML(Path, "LIST", "REC", nullptr, true);
        } catch (const Exception& E) {
            Taken = false;
            EXPECT_NE(std::string(E.Message()).find("encoding"), std::string::npos) << E.Message();
        }
        EXPECT_EQ(Taken, N.Taken);
        if (!Taken) {
            EXPECT_EQ(uitest::ReadWholeFile(Path), "what was there");
            continue;
        }
        const std::string Out = exchangetest::TempPath("names", ".txt");
        ASSERT_EQ(std::system(("xmllint --encode UTF-8 --xpath 'string(/LIST/REC[2]/FIELD1)' " +
                               uitest::ShellQuote(Path) + " > " + uitest::ShellQuote(Out) + " 2>/dev/null")
                                  .c_str()),
                  0)
            << uitest::ReadWholeFile(Path).substr(0, 60);
        EXPECT_EQ(uitest::ReadWholeFile(Out), Text + "\n"); // xmllint ends the string with a line end
    }
}

} // namespace xmlencoding
