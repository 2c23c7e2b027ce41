/*
 * Tests the naming helpers used for a script's generated block. MakeVarName turns any bytes into a
 * name of ASCII letters, digits and underscores. UniqueNames hands out distinct names, adding the
 * smallest free numeric suffix and comparing without regard to case. nameGroup puts together the
 * names that could meet. mappingLine and parseMappingLine write and read back the "%%name =
 * %%rscfile|offset" lines. RecordedOffsets and layoutFits decide whether a block's offsets can be
 * trusted for a given file list and resource size.
 */
#include <gtest/gtest.h>

#include "packing/var_names.h"

using namespace ravelbox;

namespace {

TEST(MakeVarName, KeepsOnlyAsciiLettersDigitsAndUnderscores) {
    // Each space, parenthesis and dot becomes its own underscore, so " (" and ")." each turn into
    // two underscores.
    EXPECT_EQ(MakeVarName("my file (2).txt"), "my_file__2__txt");
    EXPECT_EQ(MakeVarName("Logo.BMP"), "Logo_BMP");
    EXPECT_EQ(MakeVarName("9_lives-x"), "9_lives_x");
    // The two-byte UTF-8 é turns into two underscores, one per byte.
    EXPECT_EQ(MakeVarName("caf\xc3\xa9"), "caf__");  // every byte of 128 and above
    // Built with an explicit length so that the NUL byte stays in. '@', '[', '`' and '{' sit just
    // outside the letter ranges and must also become underscores.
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

// One UniqueNames object serves the whole list in order, so each take() sees every name handed out
// before it.
TEST_P(UniqueNamesTest, GivesTheSmallestFreeSuffixIgnoringCase) {
    UniqueNames names;
    std::vector<std::string> got;
    for (const auto& f : GetParam().files) got.push_back(names.take(f));
    EXPECT_EQ(got, GetParam().names);
}

// In SuffixCollides, "a1" was already given to the second "a", so the third input becomes "a11".
// In LaterBaseTakesGap, "B1" folds onto the taken "b1" and so gets a suffix of its own.
// RscfileIsTheBlocksOwn shows that the first "rscfile" already needs a suffix, and "rscfile1" then
// collides with that result.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueNamesTest,
    ::testing::Values(
        NamesCase{"Repeats", {"X", "X", "X"}, {"X", "X1", "X2"}},
        NamesCase{"CaseFolds", {"Logo.BMP", "logo.bmp", "logo.bmp"}, {"Logo_BMP", "logo_bmp1", "logo_bmp2"}},
        NamesCase{"SuffixCollides", {"a", "a", "a1"}, {"a", "a1", "a11"}},
        NamesCase{"TakenAhead", {"a1", "a2", "a", "a", "a"}, {"a1", "a2", "a", "a3", "a4"}},
        NamesCase{"CleanedCollide", {"a.b", "a b", "a_b"}, {"a_b", "a_b1", "a_b2"}},
        NamesCase{"LaterBaseTakesGap", {"b", "b", "b", "B1"}, {"b", "b1", "b2", "B11"}},
        NamesCase{"Empty", {"", ""}, {"", "1"}},
        NamesCase{"RscfileIsTheBlocksOwn", {"rscfile", "RSCFILE", "rscfile1"}, {"rscfile1", "RSCFILE2", "rscfile11"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Names that can meet share a group; a run over some groups only then names
// their files as a run over all files does.
struct GroupCase {
    const char* name;
    const char* first;
    const char* second;
    bool shared;
};
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class NameGroupTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(NameGroupTest, IsSharedByNamesThatCanMeet) {
    EXPECT_EQ(nameGroup(GetParam().first) == nameGroup(GetParam().second), GetParam().shared);
}

// "a01" cannot be "a" with a suffix, since no suffix starts with 0. "0000001" can be "000000" plus
// "1", while "000001" cannot. Digits that are followed by a letter are never a suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameGroupTest,
    ::testing::Values(GroupCase{"Case", "Logo.BMP", "logo.bmp", true}, GroupCase{"CleanedBytes", "a b", "a-b", true},
                      GroupCase{"Suffix", "a", "A1", true}, GroupCase{"LongSuffix", "a", "a105", true},
                      GroupCase{"SuffixOfSuffix", "a1", "a12", true},
                      GroupCase{"LeadingZerosKept", "000000", "0000001", true},
                      GroupCase{"ZeroStartsNoSuffix", "a", "a01", false},
                      GroupCase{"OtherZeros", "000000", "000001", false},
                      GroupCase{"DigitsInside", "a1b", "a2b", false}, GroupCase{"Rscfile", "rscfile", "rscfile2", true},
                      GroupCase{"Other", "a", "b", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MappingLine, NamesTheOffsetInTheResource) {
    // The offset is written in decimal after "%%rscfile|", behind two leading spaces.
    EXPECT_EQ(mappingLine("logo_bmp", 1234), "  %%logo_bmp = %%rscfile|1234");
}

TEST(UniqueNames, FileNamesTakeTheSuffixBeforeTheExtension) {
    UniqueNames names = UniqueNames::forFiles(0);
    std::vector<std::string> got;
    for (const char* f : {"logo.bmp", "Logo.BMP", "logo.bmp", "logo1.bmp", "archive.tar.gz", "archive.tar.gz",
                          ".hidden", ".hidden", "README", "readme", "rscfile"})
        got.push_back(names.takeFileName(f));
    // The suffix goes before the last extension ("archive.tar1.gz"). A name starting with a dot
    // gets it at the end (".hidden1"). "logo1.bmp" meets the "Logo1.BMP" already handed out,
    // ignoring case, and becomes "logo11.bmp". As a file name, "rscfile" is kept unchanged.
    EXPECT_EQ(got,
              (std::vector<std::string>{"logo.bmp", "Logo1.BMP", "logo2.bmp", "logo11.bmp", "archive.tar.gz",
                                        "archive.tar1.gz", ".hidden", ".hidden1", "README", "readme1", "rscfile"}));
}

TEST(ParseMappingLine, TakesApartWhatMappingLineForms) {
    // 4294967296 is 2^32, so the round trip only passes if offsets are carried past 32 bits.
    const std::string line = mappingLine("Logo_BMP", 4294967296);
    const auto parsed = parseMappingLine(line);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name, "Logo_BMP");
    EXPECT_EQ(parsed->offset, 4294967296u);
    // Each of these must be rejected: an empty name, an offset that is missing, negative, followed
    // by other text or too large for 64 bits, a single leading space, the rscfile declaration, and
    // a remark line.
    for (const char* other :
         {"", "  %%rscfile = @path(%0)r.dsr", "  %% = %%rscfile|0", "  %%a = %%rscfile|", "  %%a = %%rscfile|-1",
          "  %%a = %%rscfile|1x", " %%a = %%rscfile|1", "  %%a = %%rscfile|99999999999999999999", "  rem a note",
          // names MakeVarName never makes
          "  %%a.bmp = %%rscfile|0", "  %%../x = %%rscfile|0", "  %%caf\xc3\xa9 = %%rscfile|0"})
        EXPECT_FALSE(parseMappingLine(other)) << other;
}

// The offsets count only when the block names the files exactly as UniqueNames would for this
// order: "Logo.BMP" becomes Logo_BMP, then "logo.bmp" becomes logo_bmp1 because the names meet
// when case is ignored.
TEST(RecordedOffsets, OnlyWhenTheBlockNamesTheFilesInOrder) {
    const std::vector<std::string> paths{"/p/Logo.BMP", "/q/logo.bmp", "/p/click.wav"};
    const std::vector<std::string> block{"  %%Logo_BMP = %%rscfile|0", "  %%logo_bmp1 = %%rscfile|10",
                                         "  %%click_wav = %%rscfile|15"};
    const auto recorded = [](const std::vector<std::string>& files, const std::vector<std::string>& lines) {
        RecordedOffsets offsets(files);
        for (const auto& line : lines) offsets.add(line);
        return offsets.offsets();
    };
    EXPECT_EQ(recorded(paths, block), (std::vector<std::uint64_t>{0, 10, 15}));
    // Swapped, the files would be named logo_bmp and Logo_BMP1, which the block's names do not
    // match.
    EXPECT_FALSE(recorded({paths[1], paths[0], paths[2]}, block));  // another order
    EXPECT_FALSE(recorded({paths[0], paths[1]}, block));            // a file fewer
    auto more = block;
    more.push_back("  %%x = %%rscfile|20");
    EXPECT_FALSE(recorded(paths, more));
    // Any line in the block that is not a mapping line also voids the offsets, just as an extra
    // mapping line does.
    more.back() = "  rem hand-written";
    EXPECT_FALSE(recorded(paths, more));
    EXPECT_FALSE(recorded(paths, {}));
}

TEST(LayoutFits, StartsAtZeroAscendsAndEndsInside) {
    // Offsets must start at 0 and never go down. An equal pair (10, 10) is an empty file. The last
    // offset may equal the size, but an empty list never fits, even at size 0.
    EXPECT_TRUE(layoutFits({0, 10, 10, 15}, 15));
    EXPECT_FALSE(layoutFits({}, 0));
    EXPECT_FALSE(layoutFits({1, 10}, 15));
    EXPECT_FALSE(layoutFits({0, 10, 5}, 15));
    EXPECT_FALSE(layoutFits({0, 16}, 15));
}

}  // namespace
