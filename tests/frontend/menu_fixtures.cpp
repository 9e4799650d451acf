/*
 * Builds the shared front-end fixtures. It writes one 1 × 1 PNG per menu picture plus two silent
 * WAV files into a temporary directory, then loads the menu from them once, with a GL context and
 * the sound system started. Each picture's red channel holds its index in menuPictureFiles plus
 * one, which pictureOf reads back from the texture to name it. runMenuFrame sets keys, records the
 * fake platform's draws for one drawMenuFrame call and returns them. A global test environment
 * releases the menu and deletes the directory when the test program ends.
 */
#include "menu_fixtures.h"

#include "frontend/main_menu.h"
#include "frontend/settings_screen.h"
#include "game/menu_frame.h"
#include "media/sound.h"
#include "support/fixture_files.h"
#include "system/key_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// A picture's red channel numbers its file (from 1); green marks it as a fixture.
constexpr std::uint8_t fixtureGreen = 0x5A;

// The fixture files live as long as the test program; the sound system and the menu loaded from
// them live until a test needs the sound system for itself.
struct Fixtures {
    // Empty until the files are written; loadFixtures and the clean-up check it to decide whether
    // files exist.
    fs::path directory;
    std::unique_ptr<MenuState> menu;
    SoundClip effect;
    // How many entries the fake platform's boxes list gained while loading; loadedMenu expects
    // none.
    std::size_t loadBoxes = 0;
};

Fixtures fixtures;

void writeFixtureFiles() {
    fixtures.directory = makeTemporaryDirectory("hemorune-frontend");
    fs::create_directory(fixtures.directory / "IMGS");
    const std::vector<std::string>& pictures = menuPictureFiles();
    // Red is i + 1, so a red of 0 never names a picture. For example, the third file,
    // "IMGS/play1.png", gets red 3.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        writePng(fixtures.directory / pictures[i], 1, 1,
                 {static_cast<std::uint8_t>(i + 1), fixtureGreen, 0, 255});
    }
    // The music has fixtureMusicRate × fixtureMusicSeconds samples. The effect has 800 samples at
    // the same rate.
    writeSilentWav(fixtures.directory / "menu2.wav", fixtureMusicRate * fixtureMusicSeconds,
                   fixtureMusicRate);
    writeSilentWav(fixtures.directory / "HIT.WAV", 800, fixtureMusicRate);
}

// Files are written only once, even if the menu is released and loaded again later. The GL context
// and sound system must be up before the textures and clips are created. The working-directory
// guard lets the relative names resolve and restores the old directory when the function returns.
void loadFixtures() {
    if (fixtures.directory.empty()) {
        writeFixtureFiles();
    }
    ensureGlContext();
    initSound();
    const std::size_t boxesBefore = fakePlatform().boxes.size();
    WorkingDirectory inFixtures(fixtures.directory);
    fixtures.menu = std::make_unique<MenuState>();
    loadMenuAssets(*fixtures.menu);
    fixtures.effect = loadSound("HIT.WAV", false);
    fixtures.loadBoxes = fakePlatform().boxes.size() - boxesBefore;
}

class FixtureCleanUp : public ::testing::Environment {
  public:
    void TearDown() override {
        releaseLoadedMenu();
        if (!fixtures.directory.empty()) {
            fs::remove_all(fixtures.directory);
        }
    }
};

// Registering from a static initializer adds the environment before any test runs; googletest
// takes ownership of it.
[[maybe_unused]] ::testing::Environment* const cleanUp =
    ::testing::AddGlobalTestEnvironment(new FixtureCleanUp);

} // namespace

// The order here is the order the tests expect loading to create textures in. The first 13 names
// belong to the main menu; the rest come after them.
const std::vector<std::string>& menuPictureFiles() {
    static const std::vector<std::string> files = {
        "IMGS/back.png",        "IMGS/play0.png",       "IMGS/play1.png",
        "IMGS/settings0.png",   "IMGS/settings1.png",   "IMGS/help0.png",
        "IMGS/help1.png",       "IMGS/highscore0.png",  "IMGS/highscore1.png",
        "IMGS/credits0.png",    "IMGS/credits1.png",    "IMGS/exit0.png",
        "IMGS/exit1.png",       "IMGS/apply0.png",      "IMGS/apply1.png",
        "IMGS/cancel0.png",     "IMGS/cancel1.png",     "IMGS/playername0.png",
        "IMGS/playername1.png", "IMGS/fullscreen0.png", "IMGS/fullscreen1.png",
        "IMGS/on0.png",         "IMGS/on1.png",         "IMGS/off0.png",
        "IMGS/off1.png",        "IMGS/resolution0.png", "IMGS/resolution1.png",
        "IMGS/640x480_1.png",   "IMGS/800x600_1.png",   "IMGS/1024x768_1.png",
        "IMGS/1280x1024_1.png", "IMGS/1280x800_1.png",  "IMGS/music0.png",
        "IMGS/music1.png",      "IMGS/sfx0.png",        "IMGS/sfx1.png",
        "IMGS/0_0.png",         "IMGS/0_1.png",         "IMGS/25_0.png",
        "IMGS/25_1.png",        "IMGS/50_0.png",        "IMGS/50_1.png",
        "IMGS/75_0.png",        "IMGS/75_1.png",        "IMGS/100_0.png",
        "IMGS/100_1.png"};
    return files;
}

const MenuState& loadedMenu() {
    if (!fixtures.menu) {
        loadFixtures();
    }
    // Checked on every call, so each test that uses the menu reports failed loads, not only the
    // first.
    EXPECT_EQ(fixtures.loadBoxes, 0u) << "every fixture picture and sound loads";
    return *fixtures.menu;
}

const SoundClip& effectClip() {
    loadedMenu();
    return fixtures.effect;
}

// Does nothing when no menu is loaded. The fixture files stay, so the next loadFixtures skips
// writing them.
void releaseLoadedMenu() {
    if (fixtures.menu) {
        fixtures.menu.reset();
        shutDownSound();
    }
}

// Results are cached per texture id, so the pixel is read back only once per texture. Reading
// level 0 of a 1 × 1 texture fills the four RGBA bytes. A red of 3 with the fixture green gives
// files[2], "IMGS/play1.png"; any other pixel gives "?".
std::string pictureOf(std::uint32_t texture) {
    static std::map<std::uint32_t, std::string> known;
    if (texture == 0) {
        return "";
    }
    const auto found = known.find(texture);
    if (found != known.end()) {
        return found->second;
    }
    std::uint8_t pixel[4] = {};
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    const std::vector<std::string>& files = menuPictureFiles();
    std::string name = "?";
    if (pixel[1] == fixtureGreen && pixel[0] >= 1 && pixel[0] <= files.size()) {
        name = files[pixel[0] - 1u];
    }
    known[texture] = name;
    return name;
}

void resetMenuState(GameState& state, std::int32_t screen, std::int32_t selection) {
    // Assigning copies the shared menu, so a test's changes to its state leave the loaded one
    // intact. startSettings then runs on the copy, and LoopState{} clears the quit request along
    // with the other loop fields.
    state.menu = loadedMenu();
    startSettings(state.menu);
    state.loop = LoopState{};
    state.loop.menuScreen = screen;
    state.loop.menuSelection = selection;
}

// Keys are only set here, never cleared; the frame clears what it consumes. Recording is on only
// during drawMenuFrame, so draws made elsewhere stay out of the returned log.
std::vector<DrawRecord> runMenuFrame(GameState& state, std::initializer_list<int> keys) {
    for (int key : keys) {
        keyState[key] = 1;
    }
    FakePlatform& fake = fakePlatform();
    fake.drawLog.clear();
    fake.drawLogOn = true;
    drawMenuFrame(state);
    fake.drawLogOn = false;
    return fake.drawLog;
}

// Text records are skipped; each sprite is named through pictureOf.
std::vector<std::string> picturesDrawn(const std::vector<DrawRecord>& log) {
    std::vector<std::string> pictures;
    for (const DrawRecord& record : log) {
        if (record.kind == DrawRecord::Kind::sprite) {
            pictures.push_back(pictureOf(record.texture));
        }
    }
    return pictures;
}

std::vector<DrawRecord> textsDrawn(const std::vector<DrawRecord>& log) {
    std::vector<DrawRecord> texts;
    std::copy_if(log.begin(), log.end(), std::back_inserter(texts),
                 [](const DrawRecord& record) { return record.kind == DrawRecord::Kind::text; });
    return texts;
}

WorkingDirectory::WorkingDirectory(const std::filesystem::path& directory)
    : previous(fs::current_path()) {
    fs::current_path(directory);
}

WorkingDirectory::~WorkingDirectory() {
    fs::current_path(previous);
}

ScratchDirectory::ScratchDirectory() : directory(makeTemporaryDirectory("hemorune-frontend")) {}

ScratchDirectory::~ScratchDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(directory, ignored);
}

std::string ScratchDirectory::write(const std::string& name, const std::string& bytes) const {
    const fs::path path = directory / name;
    // Binary mode keeps line ends as written, and the stream truncates any earlier file of that
    // name.
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    return path.string();
}
