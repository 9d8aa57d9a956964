// The engine tests' helpers that read the fixtures of tests/data.

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace xlstest {

ByteArray Fixture(const std::string& Name)
{
    ByteArray b = LoadFile(std::string(DRAWMERE_TEST_DATA) + "/" + Name);
    EXPECT_FALSE(b.empty()) << Name;
    return b;
}

} // namespace xlstest
