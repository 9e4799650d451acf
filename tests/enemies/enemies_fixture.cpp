/*
 * Builds one loaded game that every enemy test shares. A temporary directory of one-pixel pictures
 * and silent sounds is written for the loading to open. Then the fake platform, a GL context and
 * the sound system are started and the assets are loaded once. Each test's SetUp copies that state
 * and resets the keys, the seed and the played sounds, so a test starts the same whatever ran
 * before it. The helpers read the fake platform's draw log and the OpenAL source states.
 */
#include "enemies_fixture.h"

#include "media/sound.h"
#include "support/fixture_files.h"
#include "system/key_state.h"
#include "system/random.h"
#include "system/settings.h"
#include "world/game_assets.h"

#include <AL/al.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Each name is written as a 1×1 picture of one colour.
const char* const pictureFiles[] = {
    "qor_back2.png",   "qor_back.png",     "qor_bubi.png",    "qor_virus5.png",  "qor_virus7.png",
    "qor_virus8.png",  "qor_virus5h2.png", "qor_bullet1.png", "qor_bullet2.png", "qor_bullet3.png",
    "qor_bullet4.png", "life.png",         "life2.png",       "life3.png",       "qor_fver3.png",
    "qor_fver2.png",   "qor_fver.png",     "qor_fverx1.png",  "qor_fverx2.png",  "qor_vver.png",
    "qor_cigi.png",    "qor_cigi2.png",    "qor_olaj.png",    "qor_szuri.png",   "qor_bumm1.png",
    "qor_bumm2.png",   "qor_bumm3.png",    "qor_bumm4.png",   "qor_bumm5.png",   "qor_bumm6.png",
    "qor_bumm7.png",   "qor_bumm8.png",    "qor_bumm9.png",   "qor_bumm10.png"};

const char* const soundFiles[] = {"ingame2.wav",        "ingame5.wav",       "chainsaw.wav",
                                  "loves.wav",          "DRIPITY.WAV",       "TAOOOT.WAV",
                                  "THUMP.WAV",          "WALL.WAV",          "explode.wav",
                                  "loadclip.wav",       "pig.wav",           "ploop.wav",
                                  "implosion2.wav",     "HIT.WAV",           "pig_4.wav",
                                  "damageborsos.wav",   "bloodpressure.wav", "godlike.wav",
                                  "perfectshooter.wav", "hardrockin.wav",    "beatmachine.wav"};

// This is called only from the static in buildLoadedGame, so the directory is made once per test
// program.
fs::path makeFixtureDirectory() {
    const fs::path directory = makeTemporaryDirectory("hemorune-enemies");
    for (const char* name : pictureFiles) {
        writePng(directory / name, 1, 1, {200, 40, 40, 255});
    }
    for (const char* name : soundFiles) {
        writeSilentWav(directory / name, 8000); // a second
    }
    return directory;
}

// Removes the fixture directory when the test program ends.
struct FixtureDirectory {
    fs::path path;
    // The tests make this directory the working directory, so it is left first and only then
    // removed. Errors are ignored because this runs at program exit.
    ~FixtureDirectory() {
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        fs::remove_all(path, ignored);
    }
};

std::unique_ptr<GameState> buildLoadedGame() {
    // As a function-local static, the directory is made at the first call and removed at exit.
    static FixtureDirectory fixtures{makeFixtureDirectory()};
    // Relative paths, such as the tests' hiscore.txt, resolve in the fixture directory.
    fs::current_path(fixtures.path);
    gameSettings = GameSettings{50, 50, true, 600, 800};
    installFakePlatform();
    ensureGlContext();
    initSound();
    auto state = std::make_unique<GameState>();
    // The fixed seed makes whatever the loading draws from the generator the same on every run.
    seedRandom(7);
    loadGameBackgrounds(state->world);
    loadGameAssets(*state);
    return state;
}

// A source reads AL_INITIAL until it is played, and alSourceRewind puts it back there. wasPlayed
// relies on this.
ALint sourceState(const SoundClip& clip) {
    ALint value = AL_INITIAL;
    alGetSourcei(clip.source, AL_SOURCE_STATE, &value);
    return value;
}

void rewindClips(const GameObject& holder) {
    for (const SoundClip& clip : holder.sounds) {
        // Source 0 holds no sound, so it is skipped.
        if (clip.source != 0) {
            alSourceRewind(clip.source);
        }
    }
}

// Closes the sound system after the last test.
class SoundShutDown : public ::testing::Environment {
  public:
    void TearDown() override { shutDownSound(); }
};
// This is registered during static initialisation, and gtest owns and deletes the environment.
const ::testing::Environment* const soundShutDown =
    ::testing::AddGlobalTestEnvironment(new SoundShutDown);

} // namespace

const GameState& loadedGame() {
    // The game is built at the first call and then shared; tests copy it and never change it.
    static const std::unique_ptr<GameState> state = buildLoadedGame();
    return *state;
}

bool wasPlayed(const SoundClip& clip) {
    // Any state but AL_INITIAL counts as played since the last rewind, even if the clip has
    // stopped or finished.
    return clip.source != 0 && sourceState(clip) != AL_INITIAL;
}

bool isPlaying(const SoundClip& clip) {
    return clip.source != 0 && sourceState(clip) == AL_PLAYING;
}

void rewindAllSounds() {
    const World& world = loadedGame().world;
    // Only these records' clips are rewound, which makes wasPlayed false again for the next test.
    for (const GameObject* holder :
         {&world.staticBackground, &world.bubbleTemplate, &world.player, &world.whiteCellTemplate,
          &world.redCellTemplate, &world.bonusSounds}) {
        rewindClips(*holder);
    }
}

std::vector<std::string> textsDrawn(const FakePlatform& fake) {
    std::vector<std::string> texts;
    for (const DrawRecord& record : fake.drawLog) {
        if (record.kind == DrawRecord::Kind::text) {
            texts.push_back(record.text);
        }
    }
    return texts;
}

bool drewText(const FakePlatform& fake, const std::string& text) {
    for (const std::string& drawn : textsDrawn(fake)) {
        if (drawn == text) {
            return true;
        }
    }
    return false;
}

int spritesDrawnWith(const FakePlatform& fake, TextureId texture) {
    int count = 0;
    for (const DrawRecord& record : fake.drawLog) {
        if (record.kind == DrawRecord::Kind::sprite && record.texture == texture) {
            count += 1;
        }
    }
    return count;
}

// The shared game is loaded first and the fake platform installed afterwards. Each test thus gets
// its own fake, with its log and clock, over the same assets. The seed is set after the copy, so
// every test draws the same numbers.
void EnemiesTest::SetUp() {
    const GameState& loaded = loadedGame();
    fake = &installFakePlatform();
    fake->drawLogOn = true;
    keyState.fill(0);
    f2EndsGame = false;
    // This is a copy: the test changes it freely while the loaded game stays as built.
    state = loaded;
    rewindAllSounds();
    seedRandom(1);
}

void EnemiesTest::putOnPlayer(GameObject& object) const {
    object.x = state.world.player.x;
    object.y = state.world.player.y;
}

void EnemiesTest::putAway(GameObject& object) {
    object.x = 3.0f;
    object.y = 4.0f;
}
