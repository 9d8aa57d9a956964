// XML documents written under any declared encoding, read back by xmllint.

#include "RudUvud/tests/ExchangeTestGrid.h"

#include "platform/rtl/Files.h"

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
        EXPECT_EQ(std::system(("xmllint --noout " + Path + " 2>/dev/null").c_str()), 0)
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
        EXPECT_EQ(std::system(("xmllint --noout " + Path + " 2>/dev/null").c_str()), 0)
            << "written and reported, but unreadable: " << uitest::ReadWholeFile(Path).substr(0, 60);
    }
}

} // namespace xmlencoding
