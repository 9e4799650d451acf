/*
 * Tests how readTextLines splits a file into entries and how the help screen (2) and credits
 * screen (4) draw those entries over the background picture. Each test fills the state's helpLines
 * or creditsLines, runs one menu frame through the shared fixtures and checks the draw log for
 * pictures and texts.
 */
#include "menu_fixtures.h"

#include "frontend/help_credits.h"
#include "system/key_state.h"
#include "system/settings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Lines = std::vector<std::string>;

class HelpCreditsTest : public ::testing::Test {
  protected:
    // gameSettings is set before resetMenuState because its startSettings call copies the current
    // settings into the menu. Keys are cleared so a press from an earlier test cannot reach the
    // first frame.
    void SetUp() override {
        keyState.fill(0);
        gameSettings = GameSettings{50, 50, true, 600, 800};
        installFakePlatform();
        state = std::make_unique<GameState>();
        resetMenuState(*state, 0, 0);
    }
    // A frame does not consume every key it sees, so a press left set would leak into the next
    // test.
    void TearDown() override { keyState.fill(0); }

    // A fresh directory for each test, removed with its files when the fixture is destroyed.
    ScratchDirectory scratch;
    std::unique_ptr<GameState> state;
};

// Only a line feed ends an entry, and a carriage return directly before it is dropped. A lone
// carriage return, even at the very end, stays in the text. An empty file still gives one empty
// entry, while a trailing line feed adds an empty last entry.
TEST_F(HelpCreditsTest, ReadsOneEntryPerLineWithAFinalEmptyOneAfterALineFeed) {
    struct Case {
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"a\nb\n", {"a", "b", ""}},
        {"a\nb", {"a", "b"}},
        {"", {""}},
        {"\n", {"", ""}},
        {"\n\n", {"", "", ""}},
        {"one line", {"one line"}},
        {"  spaced \t\n", {"  spaced \t", ""}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a\rb", {"a\rb"}},
        {"end\r", {"end\r"}},
    };
    for (const Case& c : cases) {
        // Every case writes to the same name; the stream truncates the file, so no bytes from the
        // case before remain.
        const std::string path = scratch.write("text.txt", c.bytes);
        Lines lines;
        readTextLines(path, lines);
        EXPECT_EQ(lines, c.lines) << "file '" << c.bytes << "'";
    }
}

// Entries are appended after whatever the list already holds. A 100000-character line comes back
// whole, not split into pieces.
TEST_F(HelpCreditsTest, ReadsLongLinesWholeAndAppendsToTheList) {
    const std::string longLine(100000, 'x');
    const std::string path = scratch.write("long.txt", longLine + "\nshort");
    Lines lines = {"before"};
    readTextLines(path, lines);
    EXPECT_EQ(lines, (Lines{"before", longLine, "short"}));
}

// Unlike an empty file, which gives one empty entry, a file that cannot be opened adds nothing at
// all.
TEST_F(HelpCreditsTest, AMissingFileGivesNoLines) {
    Lines lines;
    readTextLines((scratch.path() / "absent.txt").string(), lines);
    EXPECT_TRUE(lines.empty());
}

// With empty lists, neither screen draws any text record, only the background picture.
TEST_F(HelpCreditsTest, MissingTextFilesLeaveBothScreensBlank) {
    readTextLines((scratch.path() / "help.txt").string(), state->menu.helpLines);
    readTextLines((scratch.path() / "credits.txt").string(), state->menu.creditsLines);
    for (std::int32_t screen : {2, 4}) {
        state->loop.menuScreen = screen;
        const std::vector<DrawRecord> log = runMenuFrame(*state);
        EXPECT_EQ(picturesDrawn(log), Lines{"IMGS/back.png"}) << "screen " << screen;
        EXPECT_TRUE(textsDrawn(log).empty()) << "screen " << screen;
    }
}

TEST_F(HelpCreditsTest, EachScreenDrawsItsLinesDownwardsInWhiteAtItsSize) {
    struct Case {
        std::int32_t screen;
        float x;
        float firstY;
        int size;
    };
    readTextLines(scratch.write("three.txt", "first\nsecond\nthird\n"), state->menu.helpLines);
    readTextLines(scratch.write("three.txt", "first\nsecond\nthird\n"), state->menu.creditsLines);
    // Help starts at x -4.0 and y 1.8 in size 5; credits starts at x -3.7 and y 1.7 in size 10.
    // Both step down 0.3 per entry.
    for (const Case& c : {Case{2, -4.0f, 1.8f, 5}, Case{4, -3.7f, 1.7f, 10}}) {
        state->loop.menuScreen = c.screen;
        const std::vector<DrawRecord> log = runMenuFrame(*state);
        EXPECT_EQ(picturesDrawn(log), Lines{"IMGS/back.png"});
        const std::vector<DrawRecord> texts = textsDrawn(log);
        ASSERT_EQ(texts.size(), 4u) << "screen " << c.screen;
        // The fourth, empty entry comes from the trailing line feed and is still drawn as a text
        // record.
        const Lines expectedText = {"first", "second", "third", ""};
        // The y of each line is the single-precision float the step leaves.
        float y = c.firstY;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].text, expectedText[i]);
            EXPECT_EQ(texts[i].x, c.x);
            EXPECT_EQ(texts[i].y, y) << "line " << i;
            EXPECT_EQ(texts[i].size, c.size);
            EXPECT_EQ(texts[i].red, 1.0f);
            EXPECT_EQ(texts[i].green, 1.0f);
            EXPECT_EQ(texts[i].blue, 1.0f);
            y -= 0.3f;
        }
    }
}

TEST_F(HelpCreditsTest, AThreeLineHelpFileShowsAt18And15And12) {
    readTextLines(scratch.write("help.txt", "a\nb\nc\n"), state->menu.helpLines);
    state->loop.menuScreen = 2;
    const std::vector<DrawRecord> texts = textsDrawn(runMenuFrame(*state));
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_NEAR(texts[0].y, 1.8f, 1e-5f);
    EXPECT_NEAR(texts[1].y, 1.5f, 1e-5f);
    EXPECT_NEAR(texts[2].y, 1.2f, 1e-5f);
    EXPECT_EQ(texts[3].text, "") << "the empty fourth entry draws nothing but is there";
}

// No entry is skipped for lying off screen. All 40 are drawn, and the last one sits 39 steps of
// 0.3 below 1.7, around -10.
TEST_F(HelpCreditsTest, LinesBelowTheScreenAreStillDrawn) {
    for (int i = 0; i < 40; ++i) {
        state->menu.creditsLines.push_back("line " + std::to_string(i));
    }
    state->loop.menuScreen = 4;
    const std::vector<DrawRecord> texts = textsDrawn(runMenuFrame(*state));
    ASSERT_EQ(texts.size(), 40u);
    EXPECT_LT(texts.back().y, -10.0f);
}

// Four Downs move from Play (0) to Credits (4). The first Enter opens screen 4, and the second
// returns to the main menu with selection 0. The next frame then draws 7 pictures: the background,
// then six buttons with Play highlighted and Credits back to normal.
TEST_F(HelpCreditsTest, EnterOnCreditsReturnsToTheMainMenuWithPlayHighlighted) {
    runMenuFrame(*state, {vkDown});
    runMenuFrame(*state, {vkDown});
    runMenuFrame(*state, {vkDown});
    runMenuFrame(*state, {vkDown});
    ASSERT_EQ(state->loop.menuSelection, 4);
    runMenuFrame(*state, {vkReturn});
    ASSERT_EQ(state->loop.menuScreen, 4);
    runMenuFrame(*state, {vkReturn});
    EXPECT_EQ(state->loop.menuScreen, 0);
    EXPECT_EQ(state->loop.menuSelection, 0);
    const Lines pictures = picturesDrawn(runMenuFrame(*state));
    ASSERT_EQ(pictures.size(), 7u);
    EXPECT_EQ(pictures[1], "IMGS/play1.png");
    EXPECT_EQ(pictures[5], "IMGS/credits0.png");
}

} // namespace
