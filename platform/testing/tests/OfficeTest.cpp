// The test process's office converts as `soffice --convert-to` does: every file of a request to
// its stem and the filter's extension, a filter's options passed on, whatever the paths hold.

#include "platform/testing/Office.h"
#include "platform/testing/Commands.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace uitest;

namespace {

std::string Slurp(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

} // namespace

TEST(OfficeConvertTest, ConvertsEveryFileOfARequest)
{
    if (!HaveCommand("soffice"))
        return SkipMissing("LibreOffice is not installed");
    const TempFolder Dir("office test");
    const std::string Out = Dir.File("out");
    std::filesystem::create_directory(Out);
    std::vector<std::string> Files;
    for (const char* Name : {"prizes", "a blank; it's", "$(touch ran)"}) {
        Files.push_back(Dir.File(std::string(Name) + ".csv"));
        std::ofstream(Files.back()) << "Prize,Quantity\nLamp,3\n";
    }

    ASSERT_TRUE(OfficeConvert(Files, "fods", Out));
    for (const char* Name : {"prizes", "a blank; it's", "$(touch ran)"})
        EXPECT_NE(Slurp(Out + "/" + Name + ".fods").find(">Lamp<"), std::string::npos) << Name;
    EXPECT_FALSE(std::filesystem::exists(Dir.File("ran")));

    // A filter named with its options: ';' between fields.
    ASSERT_TRUE(OfficeConvert({Files[0]}, "csv:Text - txt - csv (StarCalc):59,34,76", Out));
    EXPECT_EQ(Slurp(Out + "/prizes.csv"), "Prize;Quantity\nLamp;3\n");

    // A file the office cannot read fails the request, the others are still converted; so does a
    // name no request can carry, and then the office is still there for the next request.
    EXPECT_FALSE(OfficeConvert({Dir.File("missing.csv"), Files[1]}, "html", Out));
    EXPECT_NE(Slurp(Out + "/a blank; it's.html").find("Lamp"), std::string::npos);
    const std::string Tabbed = Dir.File("tab\tname.csv");
    std::ofstream(Tabbed) << "Prize\n";
    EXPECT_FALSE(OfficeConvert({Tabbed}, "fods", Out));
    EXPECT_FALSE(OfficeConvert({}, "fods", Out));
    EXPECT_TRUE(OfficeConvert({Files[2]}, "html", Out));
}
