#include <gtest/gtest.h>

#include "packing/var_names.h"

using namespace ravelbox;

namespace {

TEST(MakeVarName, KeepsOnlyAsciiLettersDigitsAndUnderscores) {
    EXPECT_EQ(MakeVarName("my file (2).txt"), "my_file__2__txt");
    EXPECT_EQ(MakeVarName("Logo.BMP"), "Logo_BMP");
    EXPECT_EQ(MakeVarName("9_lives-x"), "9_lives_x");
    EXPECT_EQ(MakeVarName("caf\xc3\xa9"), "caf__");  // every byte of 128 and above
    EXPECT_EQ(MakeVarName(std::string("a\0b@[`{", 7)), "a_b____");
    EXPECT_EQ(MakeVarName(""), "");
}

struct NamesCase {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> names;
};
void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.name; }

class UniqueNamesTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(UniqueNamesTest, GivesTheSmallestFreeSuffixIgnoringCase) {
    UniqueNames names;
    std::vector<std::string> got;
    for (const auto& f : GetParam().files) got.push_back(names.take(f));
    EXPECT_EQ(got, GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueNamesTest,
    ::testing::Values(NamesCase{"Repeats", {"X", "X", "X"}, {"X", "X1", "X2"}},
                      NamesCase{"CaseFolds", {"Logo.BMP", "logo.bmp", "logo.bmp"}, {"Logo_BMP", "logo_bmp1", "logo_bmp2"}},
                      NamesCase{"SuffixCollides", {"a", "a", "a1"}, {"a", "a1", "a11"}},
                      NamesCase{"TakenAhead", {"a1", "a2", "a", "a", "a"}, {"a1", "a2", "a", "a3", "a4"}},
                      NamesCase{"CleanedCollide", {"a.b", "a b", "a_b"}, {"a_b", "a_b1", "a_b2"}},
                      NamesCase{"LaterBaseTakesGap", {"b", "b", "b", "B1"}, {"b", "b1", "b2", "B11"}},
                      NamesCase{"Empty", {"", ""}, {"", "1"}},
                      NamesCase{"RscfileIsTheBlocksOwn", {"rscfile", "RSCFILE", "rscfile1"}, {"rscfile1", "RSCFILE2", "rscfile11"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MappingLine, NamesTheOffsetInTheResource) {
    EXPECT_EQ(mappingLine("logo_bmp", 1234), "  %%logo_bmp = %%rscfile|1234");
}

}  // namespace
