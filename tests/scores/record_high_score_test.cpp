/*
 * Checks how recordHighScore rewrites the high-score text file and what loadHighScoreLines shows.
 * Entries are written as a 14-character name field, padded or cut, followed by the score, one per
 * line with LF breaks and no final break. They are ordered by score, high first, with a new entry
 * above equal older ones. Parameterised cases feed a file's old text and a run of games and
 * compare the bytes written. Other tests cover huge and garbage files, a directory in place of the
 * file, permission failures run unprivileged, and games held over while the file cannot be read.
 * In every case reloadHighScores is set and nothing is left beside hiscore.txt.
 */
#include "scores/high_scores.h"
#include "scores/score_fixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct Game {
    std::string name;
    std::int32_t score;
};

// One run of games recorded in order against an optional starting file, with the exact text the
// file must then hold.
struct RecordCase {
    const char* label;
    std::optional<std::string> before; // nothing: no file
    std::vector<Game> games;
    std::string after;
};

class Record : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Record, RewritesTheFileByTheRule) {
    const TempDir dir;
    const std::string path = dir.file("hiscore.txt");
    // An empty before writes an empty file, which differs from a missing one.
    if (GetParam().before) {
        writeFile(path, *GetParam().before);
    }
    for (const Game& game : GetParam().games) {
        HighScoreState scores;
        scores.reloadHighScores = false;
        recordHighScore(scores, game.name, game.score, path);
        // Every call asks for the list to be reloaded, whatever it wrote.
        EXPECT_TRUE(scores.reloadHighScores);
    }
    EXPECT_EQ(readFile(path), GetParam().after);
    // Only hiscore.txt may remain, so any helper file must be gone after each call.
    EXPECT_EQ(listDirectory(dir.path), std::vector<std::string>{"hiscore.txt"});
}

// Entries from 900 down by 100, as the program writes them.
std::string entriesText(int count, const char* lineBreak = "\n") {
    // With count 3 this gives "Player0       900", then 800, then 700, each name padded to 14
    // characters.
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i > 0 ? lineBreak : "") + std::string("Player") + std::to_string(i) + "       " +
                std::to_string(900 - 100 * i);
    }
    return text;
}

std::string eightEntriesAnd(const std::string& last) {
    return entriesText(8) + "\n" + last;
}

// How the cases read: with nine entries, a new score equal to the ninth stays out, while a higher
// one drops the ninth. With eight, any score, even 0 or negative, goes in. Blank lines vanish,
// CRLF reads as LF, and the score is read from the characters after the name field, so "+0300xyz"
// gives 300 and "-2 5" gives -2. A line shorter than the field keeps its characters and gets score
// 0, and values beyond 32 bits saturate.
INSTANTIATE_TEST_SUITE_P(
    HighScoreFile, Record,
    ::testing::Values(
        RecordCase{"first_game_no_file", std::nullopt, {{"Unknown", 1250}}, "Unknown       1250"},
        RecordCase{"first_game_empty_file", "", {{"Unknown", 1250}}, "Unknown       1250"},
        RecordCase{"first_game_blank_lines", "\n\n", {{"Unknown", 0}}, "Unknown       0"},
        RecordCase{"equal_scores_later_above",
                   std::nullopt,
                   {{"EARLIER", 100}, {"LATER", 100}},
                   "LATER         100\nEARLIER       100"},
        RecordCase{"nine_equal_to_ninth_rewritten_unchanged",
                   entriesText(9, "\r\n"),
                   {{"New", 100}},
                   entriesText(9)},
        RecordCase{"nine_higher_drops_ninth",
                   entriesText(9),
                   {{"New", 150}},
                   eightEntriesAnd("New           150")},
        RecordCase{
            "eight_zero_goes_in", entriesText(8), {{"New", 0}}, eightEntriesAnd("New           0")},
        RecordCase{"eight_negative_goes_in",
                   entriesText(8),
                   {{"New", -40}},
                   eightEntriesAnd("New           -40")},
        RecordCase{"eight_equal_goes_above",
                   entriesText(8),
                   {{"New", 500}},
                   "Player0       900\nPlayer1       800\nPlayer2       700\nPlayer3       600\n"
                   "New           500\nPlayer4       500\nPlayer5       400\nPlayer6       300\n"
                   "Player7       200"},
        RecordCase{"blank_line_and_longer_name_vanish",
                   "Ann           300\n\nAbcdefghijklmn 200\n",
                   {{"New", 1}},
                   "Ann           300\nAbcdefghijklmn200\nNew           1"},
        RecordCase{"fifteen_letter_name_cut",
                   std::nullopt,
                   {{"ABCDEFGHIJKLMNO", 77}, {"Unknown", 5}},
                   "ABCDEFGHIJKLMN77\nUnknown       5"},
        RecordCase{"crlf_reads_like_lf",
                   "Ann           300\r\nBob           200\r\n",
                   {{"New", 250}},
                   "Ann           300\nNew           250\nBob           200"},
        RecordCase{"scores_written_afresh",
                   "Ann             +0300xyz\nBob           \t-2 5",
                   {{"New", -3}},
                   "Ann           300\nBob           -2\nNew           -3"},
        RecordCase{"short_hand_made_line_keeps_its_characters",
                   "Bob",
                   {{"New", -1}},
                   "Bob0\nNew           -1"},
        RecordCase{"too_large_saturates",
                   "Big           99999999999999999999\nLow           -99999999999999999999",
                   {{"New", 0}},
                   "Big           2147483647\nNew           0\nLow           -2147483648"}),
    [](const auto& info) { return std::string(info.param.label); });

// A hand-made list of eleven is not cut to nine: the new top score makes twelve lines, with the
// old text kept whole below it.
TEST(HighScoreFile, AHandMadeLongListKeepsItsLengthPlusOne) {
    const TempDir dir;
    const std::string path = dir.file("hiscore.txt");
    std::string before;
    for (int i = 0; i < 11; ++i) {
        before += (i > 0 ? "\n" : "") + std::string("Hand          ") + std::to_string(1100 - i);
    }
    writeFile(path, before);
    HighScoreState scores;
    recordHighScore(scores, "New", 2000, path);
    EXPECT_EQ(readFile(path), "New           2000\n" + before);
}

TEST(HighScoreFile, KeepsThePermissionsOfTheOldFile) {
    const TempDir dir;
    const std::string path = dir.file("hiscore.txt");
    writeFile(path, "Ann           3");
    ::chmod(path.c_str(), 0640);
    HighScoreState scores;
    recordHighScore(scores, "New", 5, path);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The rewritten file keeps the old mode bits, 0640 here.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(readFile(path), "New           5\nAnn           3");
}

// Inputs no program wrote: the game must record its score and go on, in bounded time.
TEST(HighScoreFile, SurvivesHugeAndGarbageFiles) {
    const TempDir dir;
    const std::string path = dir.file("hiscore.txt");

    // Ten MiB of one letter reads as a single line: its first 14 characters make the name and the
    // score is 0.
    writeFile(path, std::string(10 * 1024 * 1024, 'a'));
    HighScoreState scores;
    recordHighScore(scores, "Unknown", 5, path);
    EXPECT_EQ(readFile(path), "Unknown       5\naaaaaaaaaaaaaa0");

    // Ten million digits saturate to 2147483647 and sort above the new 5.
    writeFile(path, "Digits        " + std::string(10 * 1024 * 1024, '9'));
    recordHighScore(scores, "Unknown", 5, path);
    EXPECT_EQ(readFile(path), "Digits        2147483647\nUnknown       5");

    // A fixed seed makes the garbage the same on every run.
    std::mt19937 random(7);
    std::string garbage(1024 * 1024, '\0');
    for (char& c : garbage) {
        c = static_cast<char>(random() & 0xFF);
    }
    writeFile(path, garbage);
    recordHighScore(scores, "Garbage Tester", INT32_MAX, path);
    recordHighScore(scores, "Second", INT32_MAX, path);
    const std::optional<std::string> after = readFile(path);
    ASSERT_TRUE(after);
    // Every line now has a name field and a score; the newest maximum score leads.
    EXPECT_EQ(after->substr(0, after->find('\n')), "Second        2147483647");
    // Two equal maximum scores put the newer, Second, first and Garbage Tester on the line right
    // after it.
    EXPECT_EQ(after->find("Garbage Tester2147483647"), after->find('\n') + 1);
}

TEST(HighScoreFile, ADirectoryInPlaceOfTheFileIsLeftAlone) {
    const TempDir dir;
    const std::string path = dir.file("hiscore.txt");
    std::filesystem::create_directory(path);
    HighScoreState scores;
    scores.reloadHighScores = false;
    // With a directory in place of the file, nothing is written or removed, and a reload is still
    // requested.
    recordHighScore(scores, "Unknown", 5, path);
    EXPECT_TRUE(scores.reloadHighScores);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(listDirectory(dir.path), std::vector<std::string>{"hiscore.txt"});
}

// A list whose read fails (a directory in its place) is left alone, and the session keeps the
// games played meanwhile: the screen shows them with the list it last read, and they go in with
// the next game whose read works, into the list as it then is.
TEST(HighScoreFile, GamesPlayedWhileTheListCannotBeReadGoInOnceItCanAgain) {
    const TempDir dir;
    const std::string path = dir.file("hiscore.txt");
    writeFile(path, "Ann           300\nBob           200");
    HighScoreState scores;
    // First goes in at 250 between Ann and Bob.
    recordHighScore(scores, "First", 250, path);
    const std::optional<std::string> before = readFile(path);
    ASSERT_EQ(before, "Ann           300\nFirst         250\nBob           200");

    std::filesystem::rename(path, dir.file("kept"));
    std::filesystem::create_directory(path);
    // These two cannot be written and stay in the session's scores.
    recordHighScore(scores, "Second", 400, path);
    recordHighScore(scores, "Third", 5, path);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    loadHighScoreLines(scores, path);
    // The screen lines number each entry with two digits and merge the held games into the list
    // last read.
    EXPECT_EQ(scores.highScoreLines,
              (std::vector<std::string>{"01 Second        400", "02 Ann           300",
                                        "03 First         250", "04 Bob           200",
                                        "05 Third         5"}));

    std::filesystem::remove(path);
    std::filesystem::rename(dir.file("kept"), path);
    // Once the file can be read again, the held Second and Third go in with Fourth, into the file
    // as it then is.
    recordHighScore(scores, "Fourth", 100, path);
    EXPECT_EQ(readFile(path), "Second        400\nAnn           300\nFirst         250\n"
                              "Bob           200\nFourth        100\nThird         5");
    // The held games went in only once: Fifth adds one line.
    recordHighScore(scores, "Fifth", 1, path);
    EXPECT_EQ(readFile(path), "Second        400\nAnn           300\nFirst         250\n"
                              "Bob           200\nFourth        100\nThird         5\n"
                              "Fifth         1");
}

TEST(HighScoreFile, UsesTheWorkingDirectoryByDefault) {
    const TempDir dir;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    HighScoreState scores;
    // Without a path argument the file is hiciore.txt in the current working directory, so the
    // test changes into the temporary directory and back.
    recordHighScore(scores, "Unknown", 1250);
    std::filesystem::current_path(previous);
    EXPECT_EQ(readFile(dir.file("hiscore.txt")), "Unknown       1250");
}

// Real permissions, checked without root's privileges: the old list stays byte for byte and the
// game goes on.
struct PermissionCase {
    const char* label;
    std::filesystem::perms directory;
    std::filesystem::perms file;
};

class Permissions : public ::testing::TestWithParam<PermissionCase> {};

// Each case removes write access from the directory or the file, or all access from the file. The
// call must still return with a reload requested, and the old list must stay byte for byte with no
// extra file.
TEST_P(Permissions, KeepTheOldList) {
    const TempDir dir;
    const std::string path = dir.file("hiscore.txt");
    const std::string old = "Ann           300\nBob           200";
    writeFile(path, old);
    std::filesystem::permissions(path, GetParam().file);
    std::filesystem::permissions(dir.path, GetParam().directory);

    // The status is 0 only when the unprivileged call set reloadHighScores.
    const int status = runUnprivileged([&path] {
        HighScoreState scores;
        scores.reloadHighScores = false;
        recordHighScore(scores, "Intruder", 1000, path);
        return scores.reloadHighScores ? 0 : 1;
    });

    EXPECT_EQ(status, 0);
    // Owner access comes back before the file is read back and the directory listed.
    std::filesystem::permissions(dir.path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(listDirectory(dir.path), std::vector<std::string>{"hiscore.txt"});
}

using std::filesystem::perms;
constexpr perms readable = perms::owner_read | perms::group_read | perms::others_read;
constexpr perms openDirectory = perms::all;
// Read and search but no write, so files can be opened but not created, renamed or removed.
constexpr perms readOnlyDirectory =
    readable | perms::owner_exec | perms::group_exec | perms::others_exec;

INSTANTIATE_TEST_SUITE_P(
    HighScoreFile, Permissions,
    ::testing::Values(PermissionCase{"read_only_directory", readOnlyDirectory, readable},
                      PermissionCase{"read_only_file", openDirectory, readable},
                      PermissionCase{"unreadable_file", openDirectory, perms::none}),
    [](const auto& info) { return std::string(info.param.label); });

// Without write access to the directory, no file is created at all.
TEST(HighScoreFile, AReadOnlyDirectoryWithoutAFileWritesNothing) {
    const TempDir dir;
    const std::string path = dir.file("hiscore.txt");
    std::filesystem::permissions(dir.path, readOnlyDirectory);
    const int status = runUnprivileged([&path] {
        HighScoreState scores;
        recordHighScore(scores, "Unknown", 5, path);
        return 0;
    });
    EXPECT_EQ(status, 0);
    std::filesystem::permissions(dir.path, perms::owner_all, std::filesystem::perm_options::add);
    EXPECT_TRUE(listDirectory(dir.path).empty());
}

} // namespace
