/*
 * Builds one shared game state for the player tests and hands each test a fresh copy of it.
 * buildPlay writes a silent WAV into a temporary directory and sets up the fake platform, a GL
 * context and sound. It then fills the world with the background, white-cell and bonus records
 * carrying loaded clips, the player and its looks, bullets, flashes, gauges, cells and bubbles,
 * and removes the directory. PlayerTest::SetUp copies that state, turns on the fake's draw log,
 * clears every key, rewinds the loaded clips and seeds the random generator. The sound helpers
 * read a clip's OpenAL source state, the draw helpers filter the fake's draw log, and a global
 * test environment shuts sound down after the last test.
 */
#include "player_fixture.h"

#include "media/sound.h"
#include "support/fixture_files.h"
#include "system/key_state.h"
#include "system/random.h"

#include <AL/al.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Returns a visible square record of the given side with health 100; fields not set here stay as a
// default-constructed GameObject has them.
GameObject makeRecord(TextureId texture, std::int32_t type, float size, float z) {
    GameObject object;
    object.texture = texture;
    object.visible = true;
    object.type = type;
    object.height = size;
    object.width = size;
    object.z = z;
    object.health = 100;
    return object;
}

// The player and its three looks share this 3-unit square at y -2.8, so the looks differ from each
// other only in texture.
GameObject makeVirusLook(TextureId texture) {
    GameObject look = makeRecord(texture, kindPlayer, 3.0f, 0);
    look.y = -2.8f;
    return look;
}

// Gauges are 2 wide and 1.5 high at the player's height; the health gauge sits at x -4.5 and the
// damage gauge at 4.5.
GameObject makeGauge(TextureId texture, float x) {
    GameObject gauge = makeRecord(texture, kindStill, 1.5f, 1.0f);
    gauge.width = 2.0f;
    gauge.x = x;
    gauge.y = -2.8f;
    return gauge;
}

std::unique_ptr<GameState> buildPlay() {
    const fs::path directory = makeTemporaryDirectory("hemorune-player");
    const fs::path wav = directory / "silence.wav";
    writeSilentWav(wav, 8000); // a second
    installFakePlatform();
    ensureGlContext();
    initSound();

    auto state = std::make_unique<GameState>();
    World& world = state->world;
    world.staticBackground = makeRecord(90, kindSpin, 10.4f, -2.5f);
    // Four clips come from the same silent file, in the slots WeaponTest reads: firing in
    // background slot 5, reload in white-cell slot 2, double damage in bonus slot 0. Only the
    // firing clip is loaded with true.
    world.staticBackground.sounds[5] = loadSound(wav.string(), true);
    world.whiteCellTemplate = makeRecord(whiteCellTexture, kindSway, 2.0f, 0.1f);
    world.whiteCellTemplate.sounds[2] = loadSound(wav.string(), false);
    world.bonusSounds = makeRecord(91, kindPulse, 2.0f, 0.5f);
    world.bonusSounds.sounds[0] = loadSound(wav.string(), false);
    world.bonusSounds.sounds[2] = loadSound(wav.string(), false);

    world.player = makeVirusLook(restingTexture);
    world.player.speed = 0.065f;
    world.firingLookA = makeVirusLook(firingATexture);
    world.firingLookB = makeVirusLook(firingBTexture);
    world.restingLook = makeVirusLook(restingTexture);

    world.bulletTemplate = makeRecord(bulletLookTextures[0], kindStill, 0.3f, 1.1f);
    // Every bullet starts at the gun, player y plus half the player's width: -2.8 + 1.5 = -1.3.
    world.bullets.fill(world.bulletTemplate);
    for (GameObject& bullet : world.bullets) {
        bullet.y = world.player.y + world.player.width * 0.5f;
    }
    for (int i = 0; i < 4; ++i) {
        world.bulletLooks[i] = makeRecord(bulletLookTextures[i], kindStill, 0.3f, 1.1f);
    }
    world.impactFlashes.fill(world.bulletTemplate);

    world.cellHealthBar = makeRecord(33, kindStill, 1.0f, 1.0f);
    world.cellHealthBar.visible = false;
    world.healthGauge = makeGauge(healthGaugeTexture, -4.5f);
    world.damageGauge = makeGauge(damageGaugeTexture, 4.5f);

    // Cells and bubbles are parked at y 20, above the 5.0 where bullets go back to the gun, so
    // none is hit unless a test moves it.
    world.whiteCells.fill(world.whiteCellTemplate);
    for (GameObject& cell : world.whiteCells) {
        cell.y = 20.0f;
    }
    world.bubbleTemplate = makeRecord(bubbleTexture, kindFall, 1.0f, -0.1f);
    world.bubbles.fill(world.bubbleTemplate);
    for (GameObject& bubble : world.bubbles) {
        bubble.y = 20.0f;
    }
    state->play.whiteCellCount = 10;
    state->play.bubbleCount = 4;
    fs::remove_all(directory);
    return state;
}

ALint sourceState(const SoundClip& clip) {
    ALint value = AL_INITIAL;
    alGetSourcei(clip.source, AL_SOURCE_STATE, &value);
    return value;
}

// Closes the sound system after the last test.
class SoundShutDown : public ::testing::Environment {
  public:
    void TearDown() override { shutDownSound(); }
};
const ::testing::Environment* const soundShutDown =
    ::testing::AddGlobalTestEnvironment(new SoundShutDown);

} // namespace

const GameState& builtPlay() {
    // A function-local static: the world is built once, on the first call, and the same object
    // serves the whole run.
    static const std::unique_ptr<GameState> state = buildPlay();
    return *state;
}

void rewindSound(const SoundClip& clip) {
    alSourceRewind(clip.source);
}

// True once a clip has been played, whether it is still playing, paused or stopped; tests rewind a
// clip before the step they check.
bool wasPlayed(const SoundClip& clip) {
    return sourceState(clip) != AL_INITIAL;
}

bool isPlaying(const SoundClip& clip) {
    return sourceState(clip) == AL_PLAYING;
}

bool isStopped(const SoundClip& clip) {
    return sourceState(clip) == AL_STOPPED;
}

std::vector<DrawRecord> textsDrawn(const FakePlatform& fake) {
    std::vector<DrawRecord> texts;
    for (const DrawRecord& record : fake.drawLog) {
        if (record.kind == DrawRecord::Kind::text) {
            texts.push_back(record);
        }
    }
    return texts;
}

// The returned pointer points into fake.drawLog and is no longer valid once startFrame clears it.
const DrawRecord* findText(const FakePlatform& fake, const std::string& text) {
    for (const DrawRecord& record : fake.drawLog) {
        if (record.kind == DrawRecord::Kind::text && record.text == text) {
            return &record;
        }
    }
    return nullptr;
}

std::vector<DrawRecord> spritesDrawn(const FakePlatform& fake) {
    std::vector<DrawRecord> sprites;
    for (const DrawRecord& record : fake.drawLog) {
        if (record.kind == DrawRecord::Kind::sprite) {
            sprites.push_back(record);
        }
    }
    return sprites;
}

void PlayerTest::SetUp() {
    // builtPlay comes first, so its own installFakePlatform call happens before the one whose fake
    // this test keeps.
    const GameState& built = builtPlay();
    fake = &installFakePlatform();
    fake->drawLogOn = true;
    keyState.fill(0);
    // Tests change only their copy, so calling SetUp again inside a test restarts it from the
    // built state.
    state = built;
    const World& world = state.world;
    for (const SoundClip* clip :
         {&world.staticBackground.sounds[5], &world.whiteCellTemplate.sounds[2],
          &world.bonusSounds.sounds[0], &world.bonusSounds.sounds[2]}) {
        // Rewinding returns each loaded clip's source to AL_INITIAL, so wasPlayed and isPlaying
        // report only what this test plays.
        rewindSound(*clip);
    }
    seedRandom(1);
}

void PlayerTest::hold(int virtualKey) {
    keyState[virtualKey] = 1;
}

void PlayerTest::release(int virtualKey) {
    keyState[virtualKey] = 0;
}

// Clearing the log before a frame leaves the draw helpers seeing that frame's draws only.
void PlayerTest::startFrame() {
    fake->drawLog.clear();
}
