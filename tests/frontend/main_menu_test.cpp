/*
 * Tests the main menu: where its loaded pictures and music sit, which button picture each
 * selection draws, and how Up, Down and Enter move between entries and screens. Each test drives
 * single frames through runMenuFrame with chosen keys set, then inspects the loop state, keyState
 * and the draw log. Screen numbers match entry numbers: 1 settings, 2 help, 3 high scores, 4
 * credits, 5 exit. Choosing Play (0) leaves the screen at 0. Whether a frame consumed a key shows
 * in keyState going back to 0.
 */
#include "menu_fixtures.h"

#include "system/key_state.h"
#include "system/settings.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Button pictures in entry order, from Play to Exit; the highlighted list pairs with this one
// index by index.
const std::vector<std::string> mainButtonsNormal = {"IMGS/play0.png",    "IMGS/settings0.png",
                                                    "IMGS/help0.png",    "IMGS/highscore0.png",
                                                    "IMGS/credits0.png", "IMGS/exit0.png"};
const std::vector<std::string> mainButtonsHighlighted = {"IMGS/play1.png",    "IMGS/settings1.png",
                                                         "IMGS/help1.png",    "IMGS/highscore1.png",
                                                         "IMGS/credits1.png", "IMGS/exit1.png"};
// The y of each entry, one unit apart going down from Play at 1.5.
const float buttonY[] = {1.5f, 0.5f, -0.5f, -1.5f, -2.5f, -3.5f};

class MainMenuTest : public ::testing::Test {
  protected:
    // The order matters as in the help tests: settings are set first so resetMenuState copies them
    // into the menu.
    void SetUp() override {
        keyState.fill(0);
        gameSettings = GameSettings{50, 50, true, 600, 800};
        installFakePlatform();
        state = std::make_unique<GameState>();
        resetMenuState(*state, 0, 0);
    }
    void TearDown() override { keyState.fill(0); }

    // The main menu as the next frame shows it: the buttons' pictures after the background.
    std::vector<std::string> buttonsShown() {
        // Runs another frame without setting any key. The EXPECTs fail the calling test if no
        // picture is drawn or the background is not first.
        std::vector<std::string> pictures = picturesDrawn(runMenuFrame(*state));
        EXPECT_FALSE(pictures.empty());
        if (!pictures.empty()) {
            EXPECT_EQ(pictures.front(), "IMGS/back.png");
            pictures.erase(pictures.begin());
        }
        return pictures;
    }

    std::unique_ptr<GameState> state;
};

// Textures are gathered as background, then each button's normal and highlighted picture: 13 in
// all. They must match the first 13 names of menuPictureFiles in order and have rising ids.
// pictureOf names each texture from its pixel.
TEST_F(MainMenuTest, LoadsEveryPictureInOrderWithTheMusicLoopingInSlotZero) {
    const MenuState& menu = loadedMenu();
    std::vector<std::uint32_t> textures = {menu.background.texture};
    for (const MenuButton& button : menu.mainButtons) {
        textures.push_back(button.normal.texture);
        textures.push_back(button.highlighted.texture);
    }
    for (std::size_t i = 0; i < textures.size(); ++i) {
        EXPECT_EQ(pictureOf(textures[i]), menuPictureFiles()[i]) << "load " << i;
        if (i > 0) {
            EXPECT_GT(textures[i], textures[i - 1]) << "loaded after the one before";
        }
    }
    // The buffer size is two bytes for each of the 8000 × 60 = 480000 samples, 960000 bytes in
    // all. The other sound slots have source 0, meaning no clip.
    const SoundClip& music = menu.background.sounds[0];
    ASSERT_NE(music.source, 0u);
    ALint looping = AL_FALSE;
    alGetSourcei(music.source, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);
    ALint bytes = 0;
    alGetBufferi(music.buffer, AL_SIZE, &bytes);
    EXPECT_EQ(bytes, 2 * fixtureMusicRate * fixtureMusicSeconds) << "menu2.wav";
    for (std::size_t slot = 1; slot < menu.background.sounds.size(); ++slot) {
        EXPECT_EQ(menu.background.sounds[slot].source, 0u) << "slot " << slot;
    }
}

// Normal and highlighted pictures of an entry share one place: x 0, the entry's y, z 1.0, 2 × 2
// units. They sit in front of the background at z -2.5, which is 13.8 wide and 10.4 high.
TEST_F(MainMenuTest, BackgroundAndButtonsHaveTheirPlacesAndSizes) {
    const MenuState& menu = loadedMenu();
    const GameObject& background = menu.background;
    EXPECT_EQ(background.x, 0.0f);
    EXPECT_EQ(background.y, 0.0f);
    EXPECT_EQ(background.z, -2.5f);
    EXPECT_EQ(background.angle, 0.0f);
    EXPECT_TRUE(background.visible);
    EXPECT_EQ(background.type, kindSpin);
    EXPECT_EQ(background.height, 10.4f);
    EXPECT_EQ(background.width, 13.8f);
    for (int i = 0; i < 6; ++i) {
        for (const GameObject* picture :
             {&menu.mainButtons[i].normal, &menu.mainButtons[i].highlighted}) {
            EXPECT_EQ(picture->x, 0.0f) << "entry " << i;
            EXPECT_EQ(picture->y, buttonY[i]) << "entry " << i;
            EXPECT_EQ(picture->z, 1.0f) << "entry " << i;
            EXPECT_EQ(picture->angle, 0.0f) << "entry " << i;
            EXPECT_TRUE(picture->visible) << "entry " << i;
            EXPECT_EQ(picture->type, kindMenu) << "entry " << i;
            EXPECT_EQ(picture->height, 2.0f) << "entry " << i;
            EXPECT_EQ(picture->width, 2.0f) << "entry " << i;
            EXPECT_EQ(picture->health, 100) << "entry " << i;
        }
    }
}

// Each frame logs 7 records, the background first, identified by its z and width, then one button
// per entry. buttonsShown runs a second frame with the same selection to name the pictures.
TEST_F(MainMenuTest, DrawsTheBackgroundThenEachEntryHighlightedOnlyWhenSelected) {
    for (std::int32_t selection = 0; selection < 6; ++selection) {
        state->loop.menuSelection = selection;
        std::vector<std::string> expected = mainButtonsNormal;
        expected[selection] = mainButtonsHighlighted[selection];
        const std::vector<DrawRecord> log = runMenuFrame(*state);
        ASSERT_EQ(log.size(), 7u);
        EXPECT_EQ(log[0].z, -2.5f);
        EXPECT_EQ(log[0].width, 13.8f);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(log[i + 1].y, buttonY[i]);
        }
        EXPECT_EQ(buttonsShown(), expected) << "selection " << selection;
    }
}

// A selection outside 0 to 5 leaves out every button, normal and highlighted alike; only the
// background is drawn.
TEST_F(MainMenuTest, ASelectionOutsideTheEntriesDrawsNoButton) {
    for (std::int32_t selection : {-1, 6, 7}) {
        state->loop.menuSelection = selection;
        EXPECT_TRUE(buttonsShown().empty()) << "selection " << selection;
    }
}

TEST_F(MainMenuTest, UpAndDownMoveOneEntryAndWrapAround) {
    struct Case {
        std::int32_t from;
        int key;
        std::int32_t to;
    };
    // Up from Play (0) wraps to Exit (5), and Down from Exit wraps to Play. Every other move
    // changes the selection by exactly one.
    const Case cases[] = {{0, vkUp, 5},   {5, vkUp, 4},   {3, vkUp, 2},   {1, vkUp, 0},
                          {5, vkDown, 0}, {4, vkDown, 5}, {0, vkDown, 1}, {2, vkDown, 3}};
    for (const Case& c : cases) {
        state->loop.menuSelection = c.from;
        runMenuFrame(*state, {c.key});
        EXPECT_EQ(state->loop.menuSelection, c.to) << "from " << c.from << " key " << c.key;
        EXPECT_EQ(keyState[c.key], 0) << "the press is used up";
        EXPECT_EQ(state->loop.menuScreen, 0);
    }
}

TEST_F(MainMenuTest, UpOnPlayHighlightsExitAndDownOnExitHighlightsPlay) {
    runMenuFrame(*state, {vkUp});
    std::vector<std::string> expected = mainButtonsNormal;
    expected[5] = "IMGS/exit1.png";
    EXPECT_EQ(buttonsShown(), expected);
    runMenuFrame(*state, {vkDown});
    expected[5] = "IMGS/exit0.png";
    expected[0] = "IMGS/play1.png";
    EXPECT_EQ(buttonsShown(), expected);
}

// keyState is not cleared between entries; this still works because each frame consumes the Enter
// it acts on.
TEST_F(MainMenuTest, EnterOpensTheHighlightedEntrysScreenWithTheFirstRowHighlighted) {
    for (std::int32_t entry = 1; entry < 6; ++entry) {
        resetMenuState(*state, 0, entry);
        runMenuFrame(*state, {vkReturn});
        EXPECT_EQ(state->loop.menuScreen, entry);
        EXPECT_EQ(state->loop.menuSelection, 0);
        EXPECT_EQ(keyState[vkReturn], 0) << "entry " << entry;
    }
}

// On Play the frame neither changes the screen nor clears Enter, so the press stays set for
// whatever reads it next.
TEST_F(MainMenuTest, EnterOnPlayStaysSetForTheStartTest) {
    runMenuFrame(*state, {vkReturn});
    EXPECT_EQ(state->loop.menuScreen, 0);
    EXPECT_EQ(state->loop.menuSelection, 0);
    EXPECT_EQ(keyState[vkReturn], 1);
}

// The move is applied before Enter in the same frame. From 2, Up opens settings (1); from 0, Up
// opens exit (5); from 3, Down opens credits (4). From 1, Up lands on Play, so the screen stays 0
// and Enter is left set; keyState.fill clears it before the next case.
TEST_F(MainMenuTest, UpAndEnterInOneFrameChooseTheNewEntry) {
    struct Case {
        std::int32_t from;
        int move;
        std::int32_t screen;
    };
    for (const Case& c :
         {Case{2, vkUp, 1}, Case{1, vkUp, 0}, Case{0, vkUp, 5}, Case{3, vkDown, 4}}) {
        resetMenuState(*state, 0, c.from);
        keyState.fill(0);
        runMenuFrame(*state, {c.move, vkReturn});
        EXPECT_EQ(state->loop.menuScreen, c.screen) << "from " << c.from;
        EXPECT_EQ(state->loop.menuSelection, 0);
    }
}

// Unlike Enter on Play, Enter on these screens is consumed when it returns to the main menu.
TEST_F(MainMenuTest, EnterOnHelpHighScoresOrCreditsReturnsWithPlayHighlighted) {
    for (std::int32_t entry : {2, 3, 4}) {
        resetMenuState(*state, 0, entry);
        runMenuFrame(*state, {vkReturn});
        ASSERT_EQ(state->loop.menuScreen, entry);
        runMenuFrame(*state, {vkReturn});
        EXPECT_EQ(state->loop.menuScreen, 0) << "entry " << entry;
        EXPECT_EQ(state->loop.menuSelection, 0) << "entry " << entry;
        EXPECT_EQ(keyState[vkReturn], 0) << "no game starts from it";
        std::vector<std::string> expected = mainButtonsNormal;
        expected[0] = "IMGS/play1.png";
        EXPECT_EQ(buttonsShown(), expected) << "entry " << entry;
    }
}

TEST_F(MainMenuTest, TheHighScoreScreenShowsTheFileOverTheBackground) {
    // The scratch directory is declared before the working-directory guard, so the guard restores
    // the old directory before the scratch files are removed. reloadHighScores makes the frame
    // read the relative "hiscore.txt".
    ScratchDirectory scratch;
    scratch.write("hiscore.txt", "ZED           120\n");
    WorkingDirectory inScratch(scratch.path());
    state->scores.reloadHighScores = true;
    state->loop.menuScreen = 3;
    const std::vector<DrawRecord> log = runMenuFrame(*state);
    EXPECT_EQ(picturesDrawn(log), std::vector<std::string>{"IMGS/back.png"});
    const std::vector<DrawRecord> texts = textsDrawn(log);
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts[0].text.find("ZED"), std::string::npos) << texts[0].text;
}

// Up and Down are cleared on screens 2 to 5 even though they change neither selection nor screen.
TEST_F(MainMenuTest, UpAndDownAreUsedUpWithoutEffectOnTheTextScreens) {
    for (std::int32_t screen : {2, 3, 4, 5}) {
        for (int key : {vkUp, vkDown}) {
            resetMenuState(*state, screen, 0);
            runMenuFrame(*state, {key});
            EXPECT_EQ(state->loop.menuSelection, 0) << "screen " << screen;
            EXPECT_EQ(state->loop.menuScreen, screen);
            EXPECT_EQ(keyState[key], 0) << "screen " << screen;
        }
    }
}

// The frame that opens the exit screen does not request the quit yet. The next frame on screen 5
// does, draws only the background, and leaves the newly set Enter untouched.
TEST_F(MainMenuTest, ExitDrawsOnlyTheBackgroundAndRequestsTheShutDownLeavingEnter) {
    runMenuFrame(*state, {vkUp});
    runMenuFrame(*state, {vkReturn});
    ASSERT_EQ(state->loop.menuScreen, 5);
    EXPECT_FALSE(state->loop.quitRequested);
    const std::vector<DrawRecord> log = runMenuFrame(*state, {vkReturn});
    EXPECT_EQ(picturesDrawn(log), std::vector<std::string>{"IMGS/back.png"});
    EXPECT_TRUE(state->loop.quitRequested);
    EXPECT_EQ(keyState[vkReturn], 1) << "Enter is not looked at on the exit screen";
}

// Keys with no meaning on the main menu are left set, and the name being edited keeps its starting
// value.
TEST_F(MainMenuTest, LeftRightAndLettersDoNothingOnTheMainMenu) {
    runMenuFrame(*state, {vkLeft, vkRight, 'A', vkSpace});
    EXPECT_EQ(state->loop.menuSelection, 0);
    EXPECT_EQ(state->menu.editName, "Unknown");
    for (int key : {vkLeft, vkRight, int{'A'}, vkSpace}) {
        EXPECT_EQ(keyState[key], 1) << "key " << key;
    }
}

} // namespace
