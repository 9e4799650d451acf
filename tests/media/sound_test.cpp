/*
 * Tests the sound module: loading WAV files into clips, the error box and exit status 1 when a
 * load fails, music versus effect classification by file name, gains taken from the volume
 * settings, and the asset check. Fixture tests share one process-wide sound start and the global
 * gameSettings volumes, which SetUp and TearDown put back to 100. The WaveOutput tests run a
 * semicolon-separated script in a child process whose OpenAL Soft output goes to a wave file. They
 * then compare the peak levels of the samples written there. The child test is disabled, so it
 * runs only when runChildTest names it and passes the script through an environment variable.
 */
#include "media/media_fixtures.h"
#include "media/sound.h"
#include "support/fake_platform.h"
#include "system/settings.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

// SetUp calls this before every test, and the static flag makes initSound run once per process, so
// all fixture tests share one started sound system.
void ensureSoundStarted() {
    static bool started = false;
    if (!started) {
        initSound();
        started = true;
    }
}

// Runs a test body with the working directory switched to dir, as the game loads by bare names.
struct WorkingDirectory {
    // Member initialisers run before the constructor body, so this records the directory in use
    // before it is changed, and the destructor restores it when the scope ends.
    std::filesystem::path previous = std::filesystem::current_path();
    explicit WorkingDirectory(const std::filesystem::path& dir) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous); }
};

class SoundTest : public testing::Test {
  protected:
    void SetUp() override {
        fake = &installFakePlatform();
        ensureSoundStarted();
        gameSettings.musicVolume = 100;
        gameSettings.effectsVolume = 100;
        // Clears any OpenAL error left by an earlier test, so later checks for AL_NO_ERROR see
        // only this test's calls.
        alGetError();
        writeWav(dir.file("pig.wav"), steadyLevel(50, 6000), wavRate);
    }
    // Puts the volumes back so a test that changed them does not alter gains in the next test.
    void TearDown() override {
        gameSettings.musicVolume = 100;
        gameSettings.effectsVolume = 100;
    }
    FakePlatform* fake = nullptr;
    ScratchDir dir;
};

// Three ways a load can fail: the file is absent, it is not a WAV, or it is empty. Each one must
// show exactly one error box naming the file as passed, then end with status 1, which surfaces
// here as a caught ProcessExit.
TEST_F(SoundTest, AFileThatCannotBeLoadedShowsItsNameAndEndsTheProgram) {
    writeBytes(dir.file("text.wav"), {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'});
    writeBytes(dir.file("empty.wav"), {});
    WorkingDirectory inDir(dir.path);
    for (const char* name : {"missing.wav", "text.wav", "empty.wav"}) {
        SCOPED_TRACE(name);
        // Cleared for each name, so the size check counts only the box from this load.
        fake->boxes.clear();
        try {
            loadSound(name, false);
            ADD_FAILURE() << "the load went on";
        } catch (const ProcessExit& exit) {
            EXPECT_EQ(exit.status, 1);
        }
        ASSERT_EQ(fake->boxes.size(), 1u);
        EXPECT_EQ(fake->boxes[0].text, name);
        EXPECT_EQ(fake->boxes[0].caption, "Cannot load this file");
        EXPECT_EQ(fake->boxes[0].icon, BoxIcon::error);
        // The failed load may leave an OpenAL error pending, so it is cleared before the next
        // name.
        alGetError();
    }
}

// The scratch directory is empty, so the pig.wav written by SetUp cannot be found by its bare
// name.
TEST_F(SoundTest, AMissingPigShowsPigWav) {
    ScratchDir empty;
    WorkingDirectory inDir(empty.path);
    EXPECT_THROW(loadSound("pig.wav", false), ProcessExit);
    ASSERT_EQ(fake->boxes.size(), 1u);
    EXPECT_EQ(fake->boxes[0].text, "pig.wav");
}

// A default SoundClip is an empty slot. Stopping and playing it must raise no box and must not
// stop the next load from producing a nonzero source.
TEST_F(SoundTest, AnEmptySlotCanBePlayedAndStoppedWithoutSpoilingTheNextLoad) {
    const SoundClip empty;
    stopSound(empty);
    playSound(empty);
    const SoundClip clip = loadSound(dir.file("pig.wav"), false);
    EXPECT_TRUE(fake->boxes.empty());
    EXPECT_NE(clip.source, 0u);
}

TEST_F(SoundTest, ALoadedClipHoldsTheFileAndTheGameSettings) {
    // Disturb the listener, so that the load has to set it again.
    const float elsewhere[6] = {1, 0, 0, 0, 0, 1};
    alListenerfv(AL_ORIENTATION, elsewhere);
    for (const bool looping : {false, true}) {
        SCOPED_TRACE(looping);
        // clipsLoaded counts loads, so each loadSound call must raise it by exactly one.
        const std::uint32_t before = clipsLoaded();
        const SoundClip clip = loadSound(dir.file("pig.wav"), looping);
        EXPECT_EQ(clipsLoaded() - before, 1u);
        ALint bound = 0;
        ALint loops = -1;
        ALint frequency = 0;
        ALint size = 0;
        alGetSourcei(clip.source, AL_BUFFER, &bound);
        alGetSourcei(clip.source, AL_LOOPING, &loops);
        alGetBufferi(clip.buffer, AL_FREQUENCY, &frequency);
        alGetBufferi(clip.buffer, AL_SIZE, &size);
        EXPECT_EQ(static_cast<ALuint>(bound), clip.buffer);
        EXPECT_EQ(loops, looping ? AL_TRUE : AL_FALSE);
        EXPECT_EQ(frequency, wavRate);
        // The buffer holds two bytes per sample of a clip built with the same first argument of
        // steadyLevel as the file SetUp wrote.
        EXPECT_EQ(size, static_cast<ALint>(steadyLevel(50, 0).size() * 2));
        float orientation[6] = {};
        alGetListenerfv(AL_ORIENTATION, orientation);
        EXPECT_EQ(std::vector<float>(orientation, orientation + 6),
                  (std::vector<float>{0, 0, -1, 0, 1, 0}));
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }
    EXPECT_TRUE(fake->boxes.empty());
}

float gainOf(const SoundClip& clip) {
    // Starts at -1 so a query that writes nothing shows as an impossible gain rather than a
    // plausible one.
    float gain = -1;
    alGetSourcef(clip.source, AL_GAIN, &gain);
    return gain;
}

// A directory prefix still matches one of the four track names, but an extra character before the
// name or after ".wav" makes the file an effect.
TEST_F(SoundTest, TheFourBackgroundTracksAreMusicAndEverythingElseAnEffect) {
    const struct {
        const char* name;
        bool music;
    } cases[] = {{"menu2.wav", true},        {"ingame2.wav", true}, {"ingame5.wav", true},
                 {"chainsaw.wav", true},     {"loves.wav", false},  {"pig.wav", false},
                 {"sounds/menu2.wav", true}, {"xmenu2.wav", false}, {"menu2.wav.bak", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isMusicFile(c.name), c.music) << c.name;
    }
}

TEST_F(SoundTest, EachClipTakesTheVolumeOfItsKind) {
    // menu2.wav gets the same samples as pig.wav, so the two clips differ only in the kind derived
    // from their names.
    std::filesystem::copy_file(dir.file("pig.wav"), dir.file("menu2.wav"));
    gameSettings.musicVolume = 25;
    gameSettings.effectsVolume = 75;
    const SoundClip music = loadSound(dir.file("menu2.wav"), true);
    const SoundClip effect = loadSound(dir.file("pig.wav"), false);
    EXPECT_FLOAT_EQ(gainOf(music), 0.25f);
    EXPECT_FLOAT_EQ(gainOf(effect), 0.75f);

    const struct {
        int music, effects;
        float musicGain, effectGain;
    } settings[] = {
        {0, 100, 0.0f, 1.0f}, {50, 25, 0.5f, 0.25f}, {100, 0, 1.0f, 0.0f}, {75, 50, 0.75f, 0.5f}};
    // applySoundVolumes changes clips that are already loaded, and gain is volume divided by 100.
    // For example, 50 and 25 give 0.5 and 0.25.
    for (const auto& s : settings) {
        applySoundVolumes(s.music, s.effects);
        EXPECT_FLOAT_EQ(gainOf(music), s.musicGain) << s.music;
        EXPECT_FLOAT_EQ(gainOf(effect), s.effectGain) << s.effects;
    }
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// Unlike loadSound, the check shows no box and does not exit. text.wav starts like a RIFF header
// but ends at once.
TEST_F(SoundTest, TheAssetCheckJudgesAFileAsTheGameWould) {
    writeBytes(dir.file("text.wav"), {'R', 'I', 'F', 'F', 'n', 'o', 'p', 'e'});
    writeBytes(dir.file("empty.wav"), {});
    const struct {
        const char* name;
        bool good;
    } cases[] = {
        {"pig.wav", true}, {"missing.wav", false}, {"text.wav", false}, {"empty.wav", false}};
    // The check releases what it loads, so it leaves no clip behind to count.
    const std::uint32_t before = clipsLoaded();
    for (const auto& c : cases) {
        // Starts non-empty, so a good file must actively clear the reason and a bad one must leave
        // some reason behind.
        std::string reason = "stale";
        EXPECT_EQ(validateSoundFile(dir.file(c.name), reason), c.good) << c.name;
        EXPECT_EQ(reason.empty(), c.good) << c.name << ": " << reason;
    }
    EXPECT_EQ(clipsLoaded(), before);
    EXPECT_TRUE(fake->boxes.empty());
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// --- What comes out of the speakers, through OpenAL Soft's wave writer in a child process. ---

// The child's commands, separated by ';': "settings M E" (volumes for later loads),
// "load SLOT FILE LOOP", "copy TO FROM", "play SLOT", "stop SLOT", "volumes M E" (applied at once),
// "sleep MS".
void runSoundScript(const std::string& script) {
    // Slots start as empty clips; at() throws for a slot number of 4 or more.
    std::array<SoundClip, 4> slots{};
    std::istringstream commands(script);
    std::string command;
    // Splits on ';'. The spaces that follow each ';' are skipped by >>, and an empty piece gives
    // an empty verb, which is ignored.
    while (std::getline(commands, command, ';')) {
        std::istringstream words(command);
        std::string verb;
        words >> verb;
        if (verb == "settings") {
            words >> gameSettings.musicVolume >> gameSettings.effectsVolume;
        } else if (verb == "load") {
            std::size_t slot = 0;
            std::string file;
            int looping = 0;
            words >> slot >> file >> looping;
            slots.at(slot) = loadSound(file, looping != 0);
        } else if (verb == "copy") {
            std::size_t to = 0;
            std::size_t from = 0;
            words >> to >> from;
            // Copies the clip value, so both slots refer to the same OpenAL objects, as
            // CopiesOfAClipShareOneSource relies on.
            slots.at(to) = slots.at(from);
        } else if (verb == "play" || verb == "stop") {
            std::size_t slot = 0;
            words >> slot;
            (verb == "play" ? playSound : stopSound)(slots.at(slot));
        } else if (verb == "volumes") {
            int music = 0;
            int effects = 0;
            words >> music >> effects;
            applySoundVolumes(music, effects);
        } else if (verb == "sleep") {
            int milliseconds = 0;
            words >> milliseconds;
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        } else if (!verb.empty()) {
            // FAIL returns from this function, so the rest of the script is skipped.
            FAIL() << "unknown command " << verb;
        }
    }
}

// The DISABLED_ prefix keeps this out of normal runs; runChildTest starts it by name in a child
// process.
TEST(SoundChild, DISABLED_RunScript) {
    const char* script = std::getenv("HEMORUNE_SOUND_SCRIPT");
    ASSERT_NE(script, nullptr);
    FakePlatform& fake = installFakePlatform();
    gameSettings.musicVolume = 100;
    gameSettings.effectsVolume = 100;
    initSound();
    try {
        runSoundScript(script);
    } catch (const ProcessExit& exit) {
        // The parent reads this "box:" line from the child's output. The flush is needed because
        // _exit skips stdio flushing, so the line would otherwise be lost.
        std::printf("box: %s\n", fake.boxes.empty() ? "none" : fake.boxes[0].text.c_str());
        std::fflush(stdout);
        _exit(exit.status);
    }
    EXPECT_NE(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    shutDownSound();
}

class WaveOutput : public testing::Test {
  protected:
    void SetUp() override {
        // pig and menu2 hold identical samples, and blip and chainsaw hold a shorter clip at the
        // same level. Levels can therefore be compared across kinds.
        writeWav(dir.file("pig.wav"), steadyLevel(600, 6000), wavRate);
        writeWav(dir.file("menu2.wav"), steadyLevel(600, 6000), wavRate);
        writeWav(dir.file("blip.wav"), steadyLevel(100, 6000), wavRate);
        writeWav(dir.file("chainsaw.wav"), steadyLevel(100, 6000), wavRate);
        // Sends output to a mono 16-bit wave file with no dither or limiter, so the written peaks
        // follow the source gain without added noise or compression.
        std::FILE* config = std::fopen(dir.file("alsoft.conf").c_str(), "w");
        ASSERT_NE(config, nullptr);
        std::fprintf(config,
                     "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\n"
                     "frequency = 22050\ndither = false\noutput-limiter = false\n"
                     "[wave]\nfile = %s\n",
                     dir.file("out.wav").c_str());
        std::fclose(config);
    }

    // The samples the wave writer wrote while the script ran.
    std::vector<std::int16_t> output(const std::string& script) {
        // Removes the previous run's file, so a child that writes nothing cannot be judged on old
        // samples.
        std::filesystem::remove(dir.file("out.wav"));
        const ChildRun run =
            runChildTest("SoundChild.DISABLED_RunScript", dir.path.string(),
                         {"ALSOFT_CONF=" + dir.file("alsoft.conf"), "ALSOFT_DRIVERS=wave",
                          "HEMORUNE_SOUND_SCRIPT=" + script});
        EXPECT_EQ(run.status, 0) << run.output;
        std::vector<std::int16_t> samples = readWavSamples(dir.file("out.wav"));
        EXPECT_GT(samples.size(), static_cast<std::size_t>(wavRate / 10)) << script;
        return samples;
    }

    double peakRatio(const std::string& script, const std::string& reference) {
        // The reference and the script each run in their own child. For example, if the reference
        // peaks at 4000 and the script at 1000, the ratio is 0.25. The max guards against a silent
        // reference, which the EXPECT_GT has already reported.
        const int base = peakLevel(output(reference));
        EXPECT_GT(base, 1000) << reference;
        return static_cast<double>(peakLevel(output(script))) / std::max(base, 1);
    }

    ScratchDir dir;
};

// An effect played at full volume for 300 ms; it is the reference for the ratio tests.
const char* const onePig = "load 0 pig.wav 0; play 0; sleep 300";

TEST_F(WaveOutput, NothingPlayedIsSilenceAndAPlayedClipIsHeard) {
    // Loading alone must produce near silence, even for a looping track.
    EXPECT_LT(peakLevel(output("load 0 pig.wav 0; load 1 menu2.wav 1; sleep 300")), 64);
    EXPECT_GT(peakLevel(output(onePig)), 1000);
}

// Effects volume scales pig and music volume scales menu2, and each setting leaves the other kind
// alone; for example, the third case plays music at full volume while effects are at 25.
TEST_F(WaveOutput, EachKindPlaysAtItsOwnVolume) {
    const struct {
        const char* script;
        double ratio;
    } cases[] = {
        {"settings 100 25; load 0 pig.wav 0; play 0; sleep 300", 0.25},
        {"settings 25 100; load 0 menu2.wav 1; play 0; sleep 300", 0.25},
        {"settings 100 25; load 0 menu2.wav 1; play 0; sleep 300", 1.0},
        {"settings 100 0; load 0 pig.wav 0; play 0; sleep 300", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(peakRatio(c.script, onePig), c.ratio, 0.05) << c.script;
    }
}

TEST_F(WaveOutput, AppliedVolumesReachASoundAlreadyPlaying) {
    const std::vector<std::int16_t> samples =
        output("load 0 menu2.wav 1; play 0; sleep 300; volumes 25 100; sleep 400");
    // The script lasts about 700 ms and the volumes change at about 300 ms, roughly 43% of the way
    // in. So the first 35% is before the change and the last quarter is after it.
    const int before = peakLevel(samples, 0.0, 0.35);
    const int after = peakLevel(samples, 0.75, 1.0);
    ASSERT_GT(before, 1000);
    EXPECT_NEAR(static_cast<double>(after) / before, 0.25, 0.05);
}

// Playing a looping clip again keeps it looping to the end of the 550 ms, while a short shot that
// is restarted finishes, leaving the last 30% silent.
TEST_F(WaveOutput, ARestartedLoopKeepsLoopingAndARestartedShotEnds) {
    const struct {
        const char* script;
        bool heardAtTheEnd;
    } cases[] = {
        {"load 0 chainsaw.wav 1; play 0; sleep 50; play 0; sleep 500", true},
        {"load 0 blip.wav 0; play 0; sleep 50; play 0; sleep 500", false},
    };
    for (const auto& c : cases) {
        const std::vector<std::int16_t> samples = output(c.script);
        EXPECT_GT(peakLevel(samples, 0.0, 0.3), 1000) << c.script;
        EXPECT_EQ(peakLevel(samples, 0.7, 1.0) > 1000, c.heardAtTheEnd) << c.script;
    }
}

// Playing one source twice restarts it, giving the level of a single clip, while two separate
// loads add together to about double.
TEST_F(WaveOutput, CopiesOfAClipShareOneSource) {
    const struct {
        const char* script;
        double ratio;
    } cases[] = {
        {"load 0 pig.wav 0; copy 1 0; play 0; play 1; sleep 300", 1.0},
        // Two loads of one file are two sources, which sound together.
        {"load 0 pig.wav 0; load 1 pig.wav 0; play 0; play 1; sleep 300", 2.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(peakRatio(c.script, onePig), c.ratio, 0.15) << c.script;
    }
}

// With no device, loads, playback and volume changes must still let the child pass, and a missing
// file must still exit with status 1 and print its name in the box line.
TEST(SoundWithoutDevice, EveryClipIsStillLoadedAndCheckedSilently) {
    ScratchDir dir;
    writeWav(dir.file("pig.wav"), steadyLevel(50, 6000), wavRate);
    const struct {
        const char* script;
        int status;
    } cases[] = {
        {"load 0 pig.wav 0; play 0; sleep 20; stop 0; volumes 50 50", 0},
        {"load 0 pig.wav 0; load 1 missing.wav 0", 1},
    };
    for (const auto& c : cases) {
        // No driver at all: OpenAL Soft cannot open any device.
        const ChildRun run =
            runChildTest("SoundChild.DISABLED_RunScript", dir.path.string(),
                         {"ALSOFT_DRIVERS=none", "HEMORUNE_SOUND_SCRIPT=" + std::string(c.script)});
        EXPECT_EQ(run.status, c.status) << c.script << "\n" << run.output;
        EXPECT_EQ(run.output.find("box: missing.wav") != std::string::npos, c.status == 1)
            << run.output;
    }
}

} // namespace
