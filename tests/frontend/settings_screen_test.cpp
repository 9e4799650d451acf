/*
 * Tests the settings screen (menu screen 1) one frame at a time through runMenuFrame, which runs a
 * menu frame with the given keys held and returns its draw log. The seven rows are numbered as the
 * constants below. The screen changes only the edit copies (editName, editHeight, the edit volumes
 * and editFullScreen). Apply writes them to gameSettings, playerName, the display and the sound
 * gains, and Cancel puts the applied values back into the copies. Because gameSettings, keyState
 * and the sound gains are globals shared by the tests, SetUp and TearDown reset them around each
 * test.
 */
#include "menu_fixtures.h"

#include "frontend/settings_screen.h"
#include "media/sound.h"
#include "system/key_state.h"
#include "system/settings.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Row numbers as stored in loop().menuSelection; Apply and Cancel share the bottom line of the
// screen.
constexpr std::int32_t rowFullScreen = 0;
constexpr std::int32_t rowResolution = 1;
constexpr std::int32_t rowMusic = 2;
constexpr std::int32_t rowEffects = 3;
constexpr std::int32_t rowName = 4;
constexpr std::int32_t rowApply = 5;
constexpr std::int32_t rowCancel = 6;

// The label picture of each row: index 0 is the plain form, index 1 the highlighted form drawn for
// the selected row.
const std::vector<std::string> rowLabels[2] = {
    {"IMGS/fullscreen0.png", "IMGS/resolution0.png", "IMGS/music0.png", "IMGS/sfx0.png",
     "IMGS/playername0.png", "IMGS/apply0.png", "IMGS/cancel0.png"},
    {"IMGS/fullscreen1.png", "IMGS/resolution1.png", "IMGS/music1.png", "IMGS/sfx1.png",
     "IMGS/playername1.png", "IMGS/apply1.png", "IMGS/cancel1.png"}};

// Gain of the clip's source; it starts at -1 so a query that writes nothing cannot pass for a gain
// that was set.
float gainOf(const SoundClip& clip) {
    ALfloat gain = -1;
    alGetSourcef(clip.source, AL_GAIN, &gain);
    return gain;
}

class SettingsScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        keyState.fill(0);
        // Field order is effects volume, music volume, full screen, height, width, as the start-up
        // test below shows.
        gameSettings = GameSettings{50, 50, true, 600, 800};
        installFakePlatform();
        state = std::make_unique<GameState>();
        // The settings screen opens with the full-screen row selected.
        resetMenuState(*state, 1, 0);
    }
    void TearDown() override {
        keyState.fill(0);
        gameSettings = GameSettings{50, 50, true, 600, 800};
        // Apply changes the source gains, so they go back to half volume for the next test.
        applySoundVolumes(50, 50);
    }

    LoopState& loop() { return state->loop; }
    MenuState& menu() { return state->menu; }

    // Highlights the name row and types the keys, one frame each.
    void typeName(const std::string& keys) {
        loop().menuSelection = rowName;
        for (char key : keys) {
            // Each character is passed as a key code: capital letters and space match their key
            // codes, and vkBack can be passed as a char as well.
            runMenuFrame(*state, {static_cast<unsigned char>(key)});
        }
    }

    std::unique_ptr<GameState> state;
};

TEST_F(SettingsScreenTest, StartUpSetsTheNameUnknownAndCopiesTheSettings) {
    // startSettings copies these values into the edit fields: effects 25, music 75, windowed,
    // height 800. The player name starts as Unknown.
    gameSettings = GameSettings{25, 75, false, 800, 1280};
    MenuState fresh;
    startSettings(fresh);
    EXPECT_EQ(fresh.playerName, "Unknown");
    EXPECT_EQ(fresh.editName, "Unknown");
    EXPECT_FALSE(fresh.editFullScreen);
    EXPECT_EQ(fresh.editHeight, 800);
    EXPECT_EQ(fresh.editMusicVolume, 75);
    EXPECT_EQ(fresh.editEffectsVolume, 25);
}

TEST_F(SettingsScreenTest, LoadsItsPicturesInOrderAtTheirPlacesAndSizes) {
    const MenuState& loaded = loadedMenu();
    struct Expected {
        const GameObject* picture;
        float x, y, size;
    };
    const auto& rows = loaded.settingsRows;
    // Each entry gives the picture, its x and y, and its size, which serves as both width and
    // height.
    std::vector<Expected> inLoadOrder = {{&rows[rowApply].normal, -1.0f, -3.5f, 2},
                                         {&rows[rowApply].highlighted, -1.0f, -3.5f, 2},
                                         {&rows[rowCancel].normal, 1.0f, -3.5f, 2},
                                         {&rows[rowCancel].highlighted, 1.0f, -3.5f, 2},
                                         {&rows[rowName].normal, -2.3f, -2.5f, 3},
                                         {&rows[rowName].highlighted, -2.3f, -2.5f, 3},
                                         {&rows[rowFullScreen].normal, -1.5f, 1.5f, 2},
                                         {&rows[rowFullScreen].highlighted, -1.5f, 1.5f, 2},
                                         {&loaded.onPictures[0], 0.5f, 1.5f, 2},
                                         {&loaded.onPictures[1], 0.5f, 1.5f, 2},
                                         {&loaded.offPictures[0], 1.5f, 1.5f, 2},
                                         {&loaded.offPictures[1], 1.5f, 1.5f, 2},
                                         {&rows[rowResolution].normal, -1.5f, 0.5f, 2},
                                         {&rows[rowResolution].highlighted, -1.5f, 0.5f, 2}};
    for (const GameObject& resolution : loaded.resolutionPictures) {
        inLoadOrder.push_back({&resolution, 1.0f, 0.5f, 2});
    }
    inLoadOrder.push_back({&rows[rowMusic].normal, -1.5f, -0.5f, 2});
    inLoadOrder.push_back({&rows[rowMusic].highlighted, -1.5f, -0.5f, 2});
    inLoadOrder.push_back({&rows[rowEffects].normal, -1.5f, -1.5f, 2});
    inLoadOrder.push_back({&rows[rowEffects].highlighted, -1.5f, -1.5f, 2});
    // The five volume steps sit half a unit apart. The effects row uses the same x values one unit
    // lower.
    const float volumeX[] = {-0.5f, 0.0f, 0.5f, 1.0f, 1.5f};
    for (int i = 0; i < 5; ++i) {
        inLoadOrder.push_back({&loaded.musicVolumePictures[i][0], volumeX[i], -0.5f, 1});
        inLoadOrder.push_back({&loaded.musicVolumePictures[i][1], volumeX[i], -0.5f, 1});
    }
    const std::size_t firstSettingsPicture = 13; // after the background and the six buttons
    // The pictures from the fourteenth file on must be exactly these, in this order; a picture
    // added to or dropped from the list fails here first.
    ASSERT_EQ(firstSettingsPicture + inLoadOrder.size(), menuPictureFiles().size());
    // Textures are numbered in load order, so each must be above the one before it, starting from
    // the last main button's highlighted picture.
    std::uint32_t previous = loaded.mainButtons[5].highlighted.texture;
    for (std::size_t i = 0; i < inLoadOrder.size(); ++i) {
        const Expected& e = inLoadOrder[i];
        const std::string& file = menuPictureFiles()[firstSettingsPicture + i];
        // pictureOf maps a texture back to the file it was loaded from.
        EXPECT_EQ(pictureOf(e.picture->texture), file);
        EXPECT_GT(e.picture->texture, previous) << file << " loaded after the one before";
        previous = e.picture->texture;
        EXPECT_EQ(e.picture->x, e.x) << file;
        EXPECT_EQ(e.picture->y, e.y) << file;
        EXPECT_EQ(e.picture->width, e.size) << file;
        EXPECT_EQ(e.picture->height, e.size) << file;
        EXPECT_EQ(e.picture->z, 1.0f) << file;
        EXPECT_EQ(e.picture->type, kindMenu) << file;
        EXPECT_TRUE(e.picture->visible) << file;
        EXPECT_EQ(e.picture->health, 100) << file;
    }
    // The effects row: the music row's textures one row lower.
    for (int i = 0; i < 5; ++i) {
        for (int form = 0; form < 2; ++form) {
            const GameObject& effects = loaded.effectsVolumePictures[i][form];
            // The effects pictures are not in the load list; they reuse the music textures at y
            // -1.5.
            EXPECT_EQ(effects.texture, loaded.musicVolumePictures[i][form].texture);
            EXPECT_EQ(effects.x, volumeX[i]);
            EXPECT_EQ(effects.y, -1.5f);
            EXPECT_EQ(effects.width, 1.0f);
        }
    }
}

TEST_F(SettingsScreenTest, DrawsLabelsValuesAndTheNameByTheEditState) {
    struct Case {
        std::int32_t selection;
        bool fullScreen;
        std::int32_t height;
        std::int32_t music;
        std::int32_t effects;
        std::string name;
        std::vector<std::string> values; // after the seven labels
    };
    // Of each pair of value pictures, the form ending in 1 marks the current value. In the first
    // case, windowed marks off1, height 480 draws 640x480_1, and music 0 and effects 100 mark the
    // first and last volume steps.
    const Case cases[] = {
        {0,
         false,
         480,
         0,
         100,
         "ABC",
         {"IMGS/on0.png", "IMGS/off1.png", "IMGS/640x480_1.png", "IMGS/0_1.png", "IMGS/25_0.png",
          "IMGS/50_0.png", "IMGS/75_0.png", "IMGS/100_0.png", "IMGS/0_0.png", "IMGS/25_0.png",
          "IMGS/50_0.png", "IMGS/75_0.png", "IMGS/100_1.png"}},
        {4,
         true,
         800,
         50,
         25,
         "",
         {"IMGS/on1.png", "IMGS/off0.png", "IMGS/1280x800_1.png", "IMGS/0_0.png", "IMGS/25_0.png",
          "IMGS/50_1.png", "IMGS/75_0.png", "IMGS/100_0.png", "IMGS/0_0.png", "IMGS/25_1.png",
          "IMGS/50_0.png", "IMGS/75_0.png", "IMGS/100_0.png"}},
        // Values outside the tables show no marked picture and no resolution.
        {6,
         true,
         700,
         30,
         75,
         "X",
         {"IMGS/on1.png", "IMGS/off0.png", "IMGS/0_0.png", "IMGS/25_0.png", "IMGS/50_0.png",
          "IMGS/75_0.png", "IMGS/100_0.png", "IMGS/0_0.png", "IMGS/25_0.png", "IMGS/50_0.png",
          "IMGS/75_1.png", "IMGS/100_0.png"}},
    };
    for (const Case& c : cases) {
        loop().menuSelection = c.selection;
        menu().editFullScreen = c.fullScreen;
        menu().editHeight = c.height;
        menu().editMusicVolume = c.music;
        menu().editEffectsVolume = c.effects;
        menu().editName = c.name;
        // Every edit field is set before the frame, so the drawing depends only on this case.
        const std::vector<DrawRecord> log = runMenuFrame(*state);
        // The background comes first, then the seven labels, with only the selected row's label
        // highlighted, then the values.
        std::vector<std::string> expected = {"IMGS/back.png"};
        for (std::int32_t row = 0; row < 7; ++row) {
            expected.push_back(rowLabels[row == c.selection ? 1 : 0][row]);
        }
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(picturesDrawn(log), expected) << "selection " << c.selection;
        const std::vector<DrawRecord> texts = textsDrawn(log);
        // The name is the only text drawn, with one record even when the name is empty.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.name);
        EXPECT_EQ(texts[0].x, -0.5f);
        EXPECT_EQ(texts[0].y, -3.0f);
        EXPECT_EQ(texts[0].size, 30);
        EXPECT_EQ(texts[0].red + texts[0].green + texts[0].blue, 0.0f) << "black";
    }
}

TEST_F(SettingsScreenTest, ASelectionAboveTheRowsDrawsNoLabel) {
    // With the SetUp settings, height 600 and both volumes at 50 are all in the tables, so one
    // resolution picture and ten volume pictures are drawn, and no label at all.
    loop().menuSelection = 7;
    const std::vector<std::string> pictures = picturesDrawn(runMenuFrame(*state));
    for (const auto& labels : rowLabels) {
        for (const std::string& label : labels) {
            EXPECT_EQ(std::count(pictures.begin(), pictures.end(), label), 0) << label;
        }
    }
    EXPECT_EQ(pictures.size(), 1u + 2u + 1u + 10u) << "background, on/off, resolution, volumes";
}

TEST_F(SettingsScreenTest, EnteringFromTheMainMenuHighlightsTheFullScreenRow) {
    // Main menu with entry 1 selected; Enter there opens the settings screen.
    resetMenuState(*state, 0, 1);
    runMenuFrame(*state, {vkReturn});
    // The screen is drawn by a second frame. Index 1 is the first label (full screen) highlighted,
    // and index 6 is the Apply label in plain form.
    const std::vector<std::string> pictures = picturesDrawn(runMenuFrame(*state));
    ASSERT_GE(pictures.size(), 8u);
    EXPECT_EQ(pictures[1], "IMGS/fullscreen1.png");
    EXPECT_EQ(pictures[6], "IMGS/apply0.png");
}

TEST_F(SettingsScreenTest, UpDownLeftAndRightMoveBetweenRows) {
    struct Case {
        std::int32_t from;
        int key;
        std::int32_t to;
    };
    // Up and Down walk the rows and wrap: full screen up goes to Apply, and Apply or Cancel down
    // goes to full screen. Cancel up goes to the name row. On the bottom line, Left and Right swap
    // between Apply and Cancel. On the name row they change nothing.
    const Case cases[] = {{rowFullScreen, vkUp, rowApply},   {rowCancel, vkUp, rowName},
                          {rowApply, vkUp, rowName},         {rowMusic, vkUp, rowResolution},
                          {rowApply, vkDown, rowFullScreen}, {rowCancel, vkDown, rowFullScreen},
                          {rowName, vkDown, rowApply},       {rowFullScreen, vkDown, rowResolution},
                          {rowApply, vkLeft, rowCancel},     {rowApply, vkRight, rowCancel},
                          {rowCancel, vkLeft, rowApply},     {rowCancel, vkRight, rowApply},
                          {rowName, vkLeft, rowName},        {rowName, vkRight, rowName}};
    for (const Case& c : cases) {
        loop().menuSelection = c.from;
        runMenuFrame(*state, {c.key});
        EXPECT_EQ(loop().menuSelection, c.to) << "from " << c.from << " key " << c.key;
        EXPECT_EQ(loop().menuScreen, 1);
        EXPECT_EQ(keyState[c.key], 0) << "the press is used up";
    }
}

TEST_F(SettingsScreenTest, LeftAndRightChangeTheRowsValueAndWrap) {
    struct Case {
        std::int32_t row;
        int key;
        std::int32_t before;
        std::int32_t after;
    };
    // Right steps heights through 480, 600, 768, 1024, 800 and back to 480, and Left goes the
    // other way. Volumes step by 25 between 0 and 100 and wrap at both ends. A value outside its
    // table (700, 30, 101) stays as it is, but the key is still used up.
    const Case cases[] = {
        {rowResolution, vkRight, 800, 480},  {rowResolution, vkLeft, 480, 800},
        {rowResolution, vkRight, 480, 600},  {rowResolution, vkRight, 600, 768},
        {rowResolution, vkRight, 768, 1024}, {rowResolution, vkRight, 1024, 800},
        {rowResolution, vkLeft, 1024, 768},  {rowResolution, vkRight, 700, 700},
        {rowMusic, vkLeft, 0, 100},          {rowMusic, vkRight, 100, 0},
        {rowMusic, vkRight, 25, 50},         {rowMusic, vkLeft, 75, 50},
        {rowMusic, vkLeft, 30, 30},          {rowEffects, vkLeft, 0, 100},
        {rowEffects, vkRight, 50, 75},       {rowEffects, vkRight, 101, 101},
    };
    for (const Case& c : cases) {
        resetMenuState(*state, 1, c.row);
        // A reference to the edited field of the tested row, read again after the frame.
        std::int32_t& value = c.row == rowResolution ? menu().editHeight
                              : c.row == rowMusic    ? menu().editMusicVolume
                                                     : menu().editEffectsVolume;
        value = c.before;
        // A copy of the menu before the key, to check that the other rows keep their values.
        const MenuState before = menu();
        runMenuFrame(*state, {c.key});
        EXPECT_EQ(value, c.after) << "row " << c.row << " key " << c.key << " from " << c.before;
        EXPECT_EQ(keyState[c.key], 0);
        // The other rows keep their values.
        EXPECT_EQ(menu().editFullScreen, before.editFullScreen);
        if (c.row != rowMusic) {
            EXPECT_EQ(menu().editMusicVolume, before.editMusicVolume);
        }
        if (c.row != rowEffects) {
            EXPECT_EQ(menu().editEffectsVolume, before.editEffectsVolume);
        }
        if (c.row != rowResolution) {
            EXPECT_EQ(menu().editHeight, before.editHeight);
        }
    }
}

TEST_F(SettingsScreenTest, LeftOrRightTogglesFullScreen) {
    for (int key : {vkLeft, vkRight}) {
        resetMenuState(*state, 1, rowFullScreen);
        ASSERT_TRUE(menu().editFullScreen);
        runMenuFrame(*state, {key});
        EXPECT_FALSE(menu().editFullScreen);
        runMenuFrame(*state, {key});
        EXPECT_TRUE(menu().editFullScreen);
    }
    // Both keys in one frame toggle twice, so the true left by the loop's last run comes back.
    runMenuFrame(*state, {vkLeft, vkRight});
    EXPECT_TRUE(menu().editFullScreen) << "both in one frame toggle twice";
}

TEST_F(SettingsScreenTest, NameEntryTakesSpaceLettersAndBackspaceOnTheNameRowOnly) {
    menu().editName = "";
    // Capital letters and space are typed on the name row, one key a frame.
    typeName("AB CZ");
    EXPECT_EQ(menu().editName, "AB CZ");
    runMenuFrame(*state, {vkBack});
    EXPECT_EQ(menu().editName, "AB C");
    // Off the name row nothing types, and the keys stay set.
    loop().menuSelection = rowMusic;
    // Off the name row, nothing is typed and the keys stay set.
    runMenuFrame(*state, {'Q', vkSpace});
    EXPECT_EQ(menu().editName, "AB C");
    EXPECT_EQ(keyState['Q'], 1);
    EXPECT_EQ(keyState[vkSpace], 1);
}

TEST_F(SettingsScreenTest, AFullNameTakesNoSpaceOrLetterButBackspaceWorks) {
    struct Case {
        std::string name;
        int key;
        std::string after;
        bool keyLeftSet;
    };
    // The name holds at most 15 characters.
    const std::string fourteen = "ABCDEFGHIJKLMN";
    const std::string fifteen = fourteen + "O";
    // On a full name, Space and letters are refused and stay held, while Backspace still works and
    // is used up. Backspace on an empty name changes nothing and also stays held.
    const Case cases[] = {
        {fifteen, vkSpace, fifteen, true},
        {fifteen, 'Z', fifteen, true},
        {fifteen, vkBack, fourteen, false},
        {fourteen, vkSpace, fourteen + " ", false},
        {fourteen, 'Z', fourteen + "Z", false},
        {"", vkBack, "", true},
        {"A", vkBack, "", false},
    };
    for (const Case& c : cases) {
        keyState.fill(0);
        menu().editName = c.name;
        loop().menuSelection = rowName;
        runMenuFrame(*state, {c.key});
        EXPECT_EQ(menu().editName, c.after) << "'" << c.name << "' key " << c.key;
        EXPECT_EQ(keyState[c.key], c.keyLeftSet ? 1 : 0) << "'" << c.name << "' key " << c.key;
    }
}

TEST_F(SettingsScreenTest, AHeldKeyIsTakenWhenRoomIsMade) {
    menu().editName = "ABCDEFGHIJKLMNO";
    loop().menuSelection = rowName;
    // The refused X is not used up; it stays held for a later frame.
    runMenuFrame(*state, {'X'});
    EXPECT_EQ(menu().editName, "ABCDEFGHIJKLMNO");
    // Within a frame, Backspace comes before the letters: O is removed and the still-held X takes
    // its place.
    runMenuFrame(*state, {vkBack});
    EXPECT_EQ(menu().editName, "ABCDEFGHIJKLMNX") << "room made, the waiting letter follows";
}

TEST_F(SettingsScreenTest, TwoHeldLettersAddTheLowerFirstAndTheOtherNextFrame) {
    menu().editName = "";
    loop().menuSelection = rowName;
    // One letter is taken a frame, the one with the lower key code, so B (0x42) goes before Q
    // (0x51). Q stays held for the next frame.
    runMenuFrame(*state, {'Q', 'B'});
    EXPECT_EQ(menu().editName, "B");
    EXPECT_EQ(keyState['B'], 0);
    EXPECT_EQ(keyState['Q'], 1);
    runMenuFrame(*state);
    EXPECT_EQ(menu().editName, "BQ");
    // Q was used up in the frame before, so a third frame adds nothing.
    runMenuFrame(*state);
    EXPECT_EQ(menu().editName, "BQ");
}

TEST_F(SettingsScreenTest, SpaceAndALetterInOneFrameAddBoth) {
    menu().editName = "A";
    loop().menuSelection = rowName;
    // Space is taken apart from the letter, so both go in within the same frame, the space first.
    runMenuFrame(*state, {vkSpace, 'C'});
    EXPECT_EQ(menu().editName, "A C");
}

TEST_F(SettingsScreenTest, KeypadAndFunctionKeysTypeNothing) {
    // 0x61 to 0x7A are the keypad's digits and operators and F1 to F11, not lower-case letters.
    for (int key : {vkF1, 0x61, 0x6A, 0x7A}) {
        keyState.fill(0);
        menu().editName = "AB";
        loop().menuSelection = rowName;
        runMenuFrame(*state, {key});
        EXPECT_EQ(menu().editName, "AB") << "key " << key;
        EXPECT_EQ(keyState[key], 1) << "left for whoever reads it";
    }
}

TEST_F(SettingsScreenTest, ApplyTakesTheEditsAndReturnsToPlay) {
    menu().editFullScreen = false;
    // Height 1024 gives width 1280 from the resolution table.
    menu().editHeight = 1024;
    menu().editMusicVolume = 75;
    menu().editEffectsVolume = 0;
    menu().editName = "VIRUS";
    loop().menuSelection = rowApply;
    runMenuFrame(*state, {vkReturn});
    // Apply returns to the main menu with Play selected.
    EXPECT_EQ(loop().menuScreen, 0);
    EXPECT_EQ(loop().menuSelection, 0);
    EXPECT_EQ(keyState[vkReturn], 0) << "no game starts from Apply";
    EXPECT_EQ(menu().playerName, "VIRUS");
    EXPECT_FALSE(gameSettings.fullScreen);
    EXPECT_EQ(gameSettings.screenHeight, 1024);
    EXPECT_EQ(gameSettings.screenWidth, 1280);
    EXPECT_EQ(gameSettings.musicVolume, 75);
    EXPECT_EQ(gameSettings.effectsVolume, 0);
}

TEST_F(SettingsScreenTest, ApplyChangesTheDisplayAtOnceWhenItsSettingsChanged) {
    struct Case {
        const char* name;
        bool fullScreen;
        std::int32_t height;
        std::vector<FakePlatform::WindowChange> expected;
    };
    // A window change is requested only when full screen or the size differs from the applied
    // settings; a change of volume alone requests none. Heights map to widths: 768 to 1024, 600 to
    // 800, 800 to 1280.
    const Case cases[] = {
        {"only the volumes", true, 600, {}},
        {"the resolution", true, 768, {{1024, 768, true}}},
        {"full screen off", false, 600, {{800, 600, false}}},
        {"both", false, 800, {{1280, 800, false}}},
    };
    for (const Case& c : cases) {
        // A new fake platform for each case, so windowChanges and boxes hold only this case's
        // requests.
        FakePlatform& fake = installFakePlatform();
        gameSettings = GameSettings{50, 50, true, 600, 800};
        resetMenuState(*state, 1, rowApply);
        menu().editFullScreen = c.fullScreen;
        menu().editHeight = c.height;
        menu().editMusicVolume = 25;
        runMenuFrame(*state, {vkReturn});
        ASSERT_EQ(fake.windowChanges.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(fake.windowChanges[i].width, c.expected[i].width) << c.name;
            EXPECT_EQ(fake.windowChanges[i].height, c.expected[i].height) << c.name;
            EXPECT_EQ(fake.windowChanges[i].fullScreen, c.expected[i].fullScreen) << c.name;
        }
        EXPECT_EQ(gameSettings.fullScreen, c.fullScreen) << c.name;
        EXPECT_EQ(gameSettings.screenHeight, c.height) << c.name;
        EXPECT_EQ(gameSettings.musicVolume, 25) << c.name;
        EXPECT_TRUE(fake.boxes.empty()) << c.name;
    }
}

TEST_F(SettingsScreenTest, AModeTheDisplayRefusesKeepsTheDisplaySettingsOnly) {
    FakePlatform& fake = installFakePlatform();
    // The fake refuses the next display change.
    fake.changeResult = WindowResult::displayModeRefused;
    menu().editHeight = 1024;
    menu().editMusicVolume = 75;
    menu().editName = "VIRUS";
    loop().menuSelection = rowApply;
    runMenuFrame(*state, {vkReturn});
    ASSERT_EQ(fake.boxes.size(), 1u);
    // The refusal is reported in a box naming the size that was asked for.
    EXPECT_EQ(fake.boxes[0].text, "The display cannot show 1280x1024.");
    // The display fields keep their old values, while the volume and the name are still applied.
    EXPECT_TRUE(gameSettings.fullScreen);
    EXPECT_EQ(gameSettings.screenWidth, 800);
    EXPECT_EQ(gameSettings.screenHeight, 600);
    EXPECT_EQ(gameSettings.musicVolume, 75);
    EXPECT_EQ(menu().playerName, "VIRUS");
    // Back on the screen, the rows show the mode still in use.
    EXPECT_TRUE(menu().editFullScreen);
    EXPECT_EQ(menu().editHeight, 600);
    EXPECT_EQ(loop().menuScreen, 0);
}

TEST_F(SettingsScreenTest, ApplyChangesTheVolumesAtOnce) {
    const SoundClip& music = menu().background.sounds[0];
    const SoundClip& effect = effectClip();
    // Volume v maps to gain v/100: 50 gives 0.5 at the start, then 25 gives 0.25 and 100 gives 1.0
    // after Apply.
    ASSERT_FLOAT_EQ(gainOf(music), 0.5f);
    ASSERT_FLOAT_EQ(gainOf(effect), 0.5f);
    menu().editMusicVolume = 25;
    menu().editEffectsVolume = 100;
    loop().menuSelection = rowApply;
    runMenuFrame(*state, {vkReturn});
    EXPECT_FLOAT_EQ(gainOf(music), 0.25f);
    EXPECT_FLOAT_EQ(gainOf(effect), 1.0f);
}

TEST_F(SettingsScreenTest, ApplyKeepsTheSizeForAHeightOutsideTheTable) {
    // 700 is not in the height table, so Apply leaves both the height and the width at 800x600.
    menu().editHeight = 700;
    loop().menuSelection = rowApply;
    runMenuFrame(*state, {vkReturn});
    EXPECT_EQ(gameSettings.screenHeight, 600);
    EXPECT_EQ(gameSettings.screenWidth, 800);
}

TEST_F(SettingsScreenTest, AppliedNames) {
    struct Case {
        std::string typed;
        std::string applied;
    };
    // An empty name is applied as Unknown and written back into the edit copy; a name of only
    // spaces is kept as typed.
    for (const Case& c : {Case{"", "Unknown"}, Case{"   ", "   "}, Case{"AB", "AB"}}) {
        resetMenuState(*state, 1, rowApply);
        menu().editName = c.typed;
        runMenuFrame(*state, {vkReturn});
        EXPECT_EQ(menu().playerName, c.applied) << "'" << c.typed << "'";
        EXPECT_EQ(menu().editName, c.applied) << "'" << c.typed << "'";
        // Back on the screen, the name row shows it.
        loop().menuScreen = 1;
        const std::vector<DrawRecord> texts = textsDrawn(runMenuFrame(*state));
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.applied);
    }
}

TEST_F(SettingsScreenTest, AppliedEmptyNameShowsUnknownOnReturn) {
    menu().editName = "A";
    // vkBack, passed as a char through typeName, erases the only letter.
    typeName(std::string(1, static_cast<char>(vkBack)));
    ASSERT_EQ(menu().editName, "");
    loop().menuSelection = rowApply;
    // Apply returns to Play in the main menu, Down moves to entry 1, and Enter opens the settings
    // screen again.
    runMenuFrame(*state, {vkReturn});
    runMenuFrame(*state, {vkDown});
    runMenuFrame(*state, {vkReturn});
    ASSERT_EQ(loop().menuScreen, 1);
    const std::vector<DrawRecord> texts = textsDrawn(runMenuFrame(*state));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Unknown");
}

TEST_F(SettingsScreenTest, CancelRestoresTheAppliedNameAndSettings) {
    // Apply a first set of edits.
    menu().editName = "AB";
    menu().editHeight = 768;
    menu().editMusicVolume = 100;
    loop().menuSelection = rowApply;
    runMenuFrame(*state, {vkReturn});
    // The settings as applied by the first Apply, to compare with after Cancel.
    const GameSettings applied = gameSettings;
    // Edit again, then Cancel.
    loop().menuScreen = 1;
    typeName("CD");
    ASSERT_EQ(menu().editName, "ABCD");
    menu().editFullScreen = false;
    menu().editHeight = 480;
    menu().editMusicVolume = 0;
    menu().editEffectsVolume = 25;
    loop().menuSelection = rowCancel;
    runMenuFrame(*state, {vkReturn});
    EXPECT_EQ(loop().menuScreen, 0);
    EXPECT_EQ(loop().menuSelection, 0);
    EXPECT_EQ(keyState[vkReturn], 0);
    // Cancel drops everything edited after the first Apply: the typed CD is gone, and height and
    // music return to 768 and 100.
    EXPECT_EQ(menu().editName, "AB");
    EXPECT_EQ(menu().playerName, "AB");
    EXPECT_EQ(menu().editFullScreen, applied.fullScreen);
    EXPECT_EQ(menu().editHeight, 768);
    EXPECT_EQ(menu().editMusicVolume, 100);
    EXPECT_EQ(menu().editEffectsVolume, applied.effectsVolume);
    EXPECT_EQ(gameSettings.screenHeight, applied.screenHeight);
    EXPECT_EQ(gameSettings.musicVolume, applied.musicVolume);
    EXPECT_EQ(gameSettings.effectsVolume, applied.effectsVolume);
}

TEST_F(SettingsScreenTest, EnterOnTheValueRowsOnlyUsesUpTheKey) {
    // Enter on rows 0 to 4 is used up without leaving the screen or applying anything, so the
    // player name stays Unknown.
    for (std::int32_t row = rowFullScreen; row <= rowName; ++row) {
        resetMenuState(*state, 1, row);
        menu().editName = "AB";
        runMenuFrame(*state, {vkReturn});
        EXPECT_EQ(loop().menuScreen, 1) << "row " << row;
        EXPECT_EQ(loop().menuSelection, row);
        EXPECT_EQ(keyState[vkReturn], 0);
        EXPECT_EQ(menu().playerName, "Unknown");
    }
}

TEST_F(SettingsScreenTest, ApplyWithLeftInTheSameFrameLeavesTheEditsAlone) {
    // Enter comes before Left; once Apply has left the screen Left waits.
    menu().editFullScreen = true;
    loop().menuSelection = rowApply;
    runMenuFrame(*state, {vkReturn, vkLeft});
    EXPECT_EQ(loop().menuScreen, 0);
    EXPECT_EQ(loop().menuSelection, 0);
    EXPECT_TRUE(menu().editFullScreen);
    // Left is still held after the frame, for whatever reads it next.
    EXPECT_EQ(keyState[vkLeft], 1);
}

TEST_F(SettingsScreenTest, TheEditCopiesAreNotRefreshedOnEntering) {
    // The edit copy (25) differs from the setting (100), so refreshing on entry would show up as
    // 100.
    menu().editMusicVolume = 25;
    gameSettings.musicVolume = 100;
    resetMenuState(*state, 0, 1);
    menu().editMusicVolume = 25;
    runMenuFrame(*state, {vkReturn});
    ASSERT_EQ(loop().menuScreen, 1);
    // Entering keeps the edit copies as they were last left.
    EXPECT_EQ(menu().editMusicVolume, 25);
}

} // namespace
