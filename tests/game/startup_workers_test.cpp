// Start-up with its pictures decoded on worker threads must look exactly like start-up without
// them: the same boxes at the same points, the same textures under the same names, and every way
// out (a box that ends the program, a refused display mode) safe while workers still run.
#include "game/main_loop.h"
#include "game/startup_pictures.h"
#include "media/picture_prefetch.h"
#include "media/sound.h"
#include "media/texture.h"
#include "png_oracle.h"
#include "support/fake_platform.h"
#include "support/fixture_files.h"
#include "system/key_state.h"
#include "system/settings.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every sound start-up loads; the pictures come from startupPictures().
const std::vector<std::string> startupSounds = {
    "menu2.wav",          "ingame2.wav",       "chainsaw.wav",
    "loves.wav",          "DRIPITY.WAV",       "TAOOOT.WAV",
    "THUMP.WAV",          "WALL.WAV",          "explode.wav",
    "loadclip.wav",       "pig.wav",           "ploop.wav",
    "implosion2.wav",     "HIT.WAV",           "pig_4.wav",
    "damageborsos.wav",   "bloodpressure.wav", "godlike.wav",
    "perfectshooter.wav", "hardrockin.wav",    "beatmachine.wav"};

constexpr std::uint8_t markGreen = 0x5A;

std::vector<std::string> distinctPictures() {
    std::vector<std::string> names;
    for (const char* file : startupPictures()) {
        if (std::find(names.begin(), names.end(), file) == names.end()) {
            names.emplace_back(file);
        }
    }
    return names;
}

// Pictures of many sizes, some interlaced, compressed by libpng: the decoders take every kind of
// block and filter on several threads at once, and the workers are still busy while the main
// thread loads.
std::uint32_t pictureSide(std::size_t index) {
    return 4 + static_cast<std::uint32_t>(index % 6) * 44;
}

// The top-left pixel's red channel numbers the picture (from 1) in distinctPictures().
void writeMarkedPicture(const fs::path& path, std::size_t index) {
    OracleImage image;
    image.width = pictureSide(index);
    image.height = image.width;
    image.interlaced = index % 4 == 1;
    image.rows.resize(std::size_t{image.width} * image.height * 4);
    for (std::size_t i = 0; i < image.rows.size(); ++i) {
        const std::size_t pixel = i / 4;
        const std::size_t x = pixel % image.width;
        const std::size_t y = pixel / image.width;
        image.rows[i] = static_cast<std::uint8_t>(x * (i % 4 + 1) + y * 3 + index * 13 +
                                                  ((x * y * 2654435761u) >> 29));
    }
    image.rows[0] = static_cast<std::uint8_t>(index + 1);
    image.rows[1] = markGreen;
    writeBytes(path, encodeWithLibpng(image));
}

void writeStartupFiles(const fs::path& directory) {
    fs::create_directory(directory / "IMGS");
    const std::vector<std::string> pictures = distinctPictures();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        writeMarkedPicture(directory / pictures[i], i);
    }
    for (std::size_t i = 0; i < startupSounds.size(); ++i) {
        writeSilentWav(directory / startupSounds[i], 100 + 10 * static_cast<std::uint32_t>(i));
    }
}

class WorkingDirectory {
  public:
    explicit WorkingDirectory(const fs::path& directory) : previous(fs::current_path()) {
        fs::current_path(directory);
    }
    ~WorkingDirectory() { fs::current_path(previous); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    fs::path previous;
};

// What one start-up showed and made: comparable between a serial and a parallel start-up.
struct StartupTrace {
    std::optional<int> exitStatus;     // none: start-up ran to its end
    std::vector<std::string> boxes;    // text, caption and how far textures and sounds had come
    std::vector<std::string> textures; // in the order they were made: picture and size
    std::vector<long> recordIds;       // a few records' texture names, from the first of the run
    // At each connection to the display: whether the window was open and workers running.
    std::vector<std::string> displayConnections;

    bool operator==(const StartupTrace&) const = default;
};

std::string describeTexture(GLuint texture, const std::vector<std::string>& pictures) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::string picture = "-";
    if (width > 0 && height > 0) {
        std::vector<std::uint8_t> texels(static_cast<std::size_t>(width) *
                                         static_cast<std::size_t>(height) * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        picture = texels[1] == markGreen && texels[0] >= 1 && texels[0] <= pictures.size()
                      ? pictures[texels[0] - 1u]
                      : "?";
    }
    return picture + " " + std::to_string(width) + "x" + std::to_string(height);
}

// How start-up decodes: "serial" on the main thread, else the number of workers.
void chooseDecode(const std::string& decode) {
    if (decode == "serial") {
        setenv("HEMORUNE_SERIAL_DECODE", "1", 1);
        unsetenv("HEMORUNE_PICTURE_WORKERS");
    } else {
        unsetenv("HEMORUNE_SERIAL_DECODE");
        setenv("HEMORUNE_PICTURE_WORKERS", decode.c_str(), 1);
    }
}

// One whole start-up on the fake platform in this directory.
StartupTrace runStartUp(const fs::path& directory, const std::string& decode,
                        WindowResult windowResult = WindowResult::ok) {
    WorkingDirectory inDirectory(directory);
    chooseDecode(decode);
    keyState.fill(0);
    gameSettings = GameSettings{50, 50, true, 600, 800};
    FakePlatform& fake = installFakePlatform();
    fake.windowResult = windowResult;
    // The run's textures are named after this one, in the order they are made.
    ensureGlContext();
    GLuint base = 0;
    glGenTextures(1, &base);
    const std::uint32_t texturesBefore = texturesCreated();
    const std::uint32_t clipsBefore = clipsLoaded();

    StartupTrace trace;
    fake.onBox = [&](FakePlatform&, const RecordedBox& box) {
        trace.boxes.push_back(box.text + " | " + box.caption + " after " +
                              std::to_string(texturesCreated() - texturesBefore) + " textures, " +
                              std::to_string(clipsLoaded() - clipsBefore) + " sounds");
    };
    fake.onConnectDisplay = [&trace](FakePlatform& platform) {
        trace.displayConnections.push_back(
            std::string(platform.windowOpen ? "window open" : "no window") + ", " +
            (picturePrefetchRunning() ? "workers running" : "no workers"));
    };
    auto state = std::make_unique<GameState>();
    try {
        startUp(*state);
    } catch (const ProcessExit& exit) {
        trace.exitStatus = exit.status;
    }
    EXPECT_FALSE(picturePrefetchRunning()) << decode << ": workers left running";
    fake.onBox = nullptr;

    ensureGlContext();
    const std::vector<std::string> pictures = distinctPictures();
    const std::uint32_t made = texturesCreated() - texturesBefore;
    for (std::uint32_t i = 1; i <= made; ++i) {
        trace.textures.push_back(describeTexture(base + i, pictures));
    }
    if (!trace.exitStatus) {
        const World& world = state->world;
        const MenuState& menu = state->menu;
        for (const TextureId texture :
             {world.scrollingBackground.texture, menu.background.texture,
              menu.mainButtons[5].highlighted.texture, menu.musicVolumePictures[4][1].texture,
              world.player.texture, world.restingLook.texture, world.revivedWhiteCellTexture,
              world.explosion.texture, world.explosionFrames[9].texture,
              world.bonusSounds.texture}) {
            trace.recordIds.push_back(static_cast<long>(texture) - static_cast<long>(base));
        }
    }
    shutDownSound();
    unsetenv("HEMORUNE_SERIAL_DECODE");
    unsetenv("HEMORUNE_PICTURE_WORKERS");
    return trace;
}

std::size_t listPosition(const std::string& picture) {
    const auto list = startupPictures();
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), picture) - list.begin());
}

class StartupWorkersTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // A death test's child process reuses its parent's files.
        const char* inherited = std::getenv("HEMORUNE_TEST_STARTUP_FILES");
        if (inherited != nullptr) {
            files = inherited;
            return;
        }
        files = makeTemporaryDirectory("hemorune-startup-workers");
        writeStartupFiles(files);
        ownsFiles = true;
    }
    // As the real entry point asks, on a smaller scale: a worker also maps a block of the main
    // thread's heap and frees it.
    void SetUp() override { prefaultStartupHeap(1u << 20); }
    void TearDown() override { prefaultStartupHeap(0); }
    static void TearDownTestSuite() {
        if (ownsFiles) {
            fs::remove_all(files);
        }
    }

    // A directory holding the start-up files but these: missing, or replaced by text. Named after
    // the case, so that a death test's child process makes the same one.
    static fs::path startupDirectory(const std::string& name,
                                     const std::vector<std::string>& missing,
                                     const std::vector<std::string>& broken) {
        std::string slug = name;
        std::replace_if(
            slug.begin(), slug.end(), [](char c) { return std::isalnum(c) == 0; }, '-');
        const fs::path directory = files.string() + "-" + slug;
        fs::remove_all(directory);
        fs::create_directories(directory / "IMGS");
        std::vector<std::string> names = distinctPictures();
        names.insert(names.end(), startupSounds.begin(), startupSounds.end());
        for (const std::string& file : names) {
            if (std::find(missing.begin(), missing.end(), file) != missing.end()) {
                continue;
            }
            if (std::find(broken.begin(), broken.end(), file) != broken.end()) {
                writeBytes(directory / file, {'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'});
                continue;
            }
            fs::create_symlink(files / file, directory / file);
        }
        return directory;
    }

    static inline fs::path files;
    static inline bool ownsFiles = false;
};

const std::vector<std::string> workerCounts = {"1", "2", "4"};

TEST_F(StartupWorkersTest, TheListNamesEveryPictureInTheOrderStartUpLoadsIt) {
    const fs::path directory = startupDirectory("list", {}, {});
    const StartupTrace serial = runStartUp(directory, "serial");
    ASSERT_FALSE(serial.exitStatus);
    std::vector<std::string> listed;
    const std::vector<std::string> pictures = distinctPictures();
    for (const char* file : startupPictures()) {
        const auto index = static_cast<std::size_t>(
            std::find(pictures.begin(), pictures.end(), file) - pictures.begin());
        const std::string side = std::to_string(pictureSide(index));
        listed.push_back(std::string(file) + " " + side + "x" + side);
    }
    // startupPictures() must follow the load functions: the first load where they part.
    const auto [made, expected] =
        std::mismatch(serial.textures.begin(), serial.textures.end(), listed.begin(), listed.end());
    EXPECT_TRUE(made == serial.textures.end() && expected == listed.end())
        << "load " << (made - serial.textures.begin()) << " made "
        << (made == serial.textures.end() ? "nothing" : *made) << ", the list has "
        << (expected == listed.end() ? "nothing" : *expected);

    // With workers every load finds its picture next in the list, and none is left over.
    const StartupTrace parallel = runStartUp(directory, "2");
    const PrefetchSummary summary = picturePrefetchSummary();
    EXPECT_EQ(summary.workers, 2);
    EXPECT_EQ(summary.listed, startupPictures().size());
    EXPECT_EQ(summary.fromWorkers + summary.readHere, summary.listed);
    EXPECT_EQ(summary.passedOver, 0u);
    EXPECT_EQ(summary.untaken, 0u);
    EXPECT_TRUE(summary.unlisted.empty()) << summary.unlisted.front();
    EXPECT_GT(summary.fromWorkers, 0u);
    EXPECT_EQ(parallel, serial);
    fs::remove_all(directory);
}

TEST_F(StartupWorkersTest, BoxesTexturesAndNamesAreTheSameWithWorkersAsWithout) {
    struct Case {
        const char* name;
        std::vector<std::string> missing;
        std::vector<std::string> broken;
        WindowResult window;
        std::optional<int> exitStatus;
        std::size_t boxes;
        std::size_t textures; // made before the end or the exit
    };
    const std::size_t all = startupPictures().size();
    const std::vector<Case> cases = {
        {"all present", {}, {}, WindowResult::ok, std::nullopt, 0, all},
        {"first picture missing", {"qor_back2.png"}, {}, WindowResult::ok, 1, 1, 0},
        {"a menu picture missing",
         {"IMGS/settings1.png"},
         {},
         WindowResult::ok,
         1,
         1,
         listPosition("IMGS/settings1.png")},
        {"last frame missing",
         {"qor_bumm10.png"},
         {},
         WindowResult::ok,
         1,
         1,
         listPosition("qor_bumm10.png")},
        {"broken pictures",
         {},
         {"IMGS/back.png", "qor_fver2.png"},
         WindowResult::ok,
         std::nullopt,
         2,
         all},
        {"broken early, missing late",
         {"qor_szuri.png"},
         {"qor_back.png"},
         WindowResult::ok,
         1,
         2,
         listPosition("qor_szuri.png")},
        {"a sound missing",
         {"ingame2.wav"},
         {},
         WindowResult::ok,
         1,
         1,
         listPosition("qor_bubi.png")},
        {"display mode refused", {}, {}, WindowResult::displayModeRefused, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path directory = startupDirectory(c.name, c.missing, c.broken);
        const StartupTrace serial = runStartUp(directory, "serial", c.window);
        EXPECT_EQ(serial.exitStatus, c.exitStatus);
        EXPECT_EQ(serial.boxes.size(), c.boxes);
        EXPECT_EQ(serial.textures.size(), c.textures);
        // Once, while the process has one thread (the parallel runs must match this too).
        EXPECT_EQ(serial.displayConnections, std::vector<std::string>{"no window, no workers"});
        for (const std::string& decode : workerCounts) {
            SCOPED_TRACE(decode + " workers");
            const StartupTrace parallel = runStartUp(directory, decode, c.window);
            EXPECT_EQ(parallel.exitStatus, serial.exitStatus);
            EXPECT_EQ(parallel.boxes, serial.boxes);
            EXPECT_EQ(parallel.textures, serial.textures);
            EXPECT_EQ(parallel.recordIds, serial.recordIds);
        }
        fs::remove_all(directory);
    }
}

// Start-up makes textures of a few files more than once. A worker decodes such a file once and
// hands each later listing a copy, a broken file's error included.
TEST_F(StartupWorkersTest, AFileListedMoreThanOnceIsDecodedOnce) {
    const fs::path directory = startupDirectory("listed again", {}, {"qor_fver2.png"});
    WorkingDirectory inDirectory(directory);
    const std::vector<const char*> list = {"qor_bumm1.png", "qor_fver2.png", "qor_bubi.png",
                                           "qor_bumm1.png", "qor_fver2.png", "qor_bumm1.png"};
    startPicturePrefetch(list, 1);
    // Nothing is taken until the worker has been through the whole list (a wait, not a timing).
    for (int tries = 0; tries < 2000; ++tries) {
        const PrefetchSummary summary = picturePrefetchSummary();
        if (summary.decodedByWorkers + summary.copiedByWorkers == list.size()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const PrefetchSummary worked = picturePrefetchSummary();
    EXPECT_EQ(worked.decodedByWorkers, 3u);
    EXPECT_EQ(worked.copiedByWorkers, 3u);

    std::vector<DecodedPicture> taken;
    for (const char* file : list) {
        SCOPED_TRACE(file);
        DecodedPicture picture;
        std::uint64_t waitMicros = 0;
        EXPECT_TRUE(takePrefetchedPicture(file, picture, waitMicros));
        taken.push_back(std::move(picture));
    }
    stopPicturePrefetch();
    EXPECT_EQ(picturePrefetchSummary().fromWorkers, list.size());

    const DecodedPicture explosion = readPictureFile("qor_bumm1.png", false);
    const DecodedPicture broken = readPictureFile("qor_fver2.png", false);
    ASSERT_EQ(explosion.error, 0u);
    ASSERT_NE(broken.error, 0u);
    for (const std::size_t at : {0u, 3u, 5u}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(taken[at].pixels, explosion.pixels);
        EXPECT_EQ(taken[at].width, explosion.width);
        EXPECT_EQ(taken[at].cover.visibleBlocks, explosion.cover.visibleBlocks);
    }
    for (const std::size_t at : {1u, 4u}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(taken[at].error, broken.error);
        EXPECT_TRUE(taken[at].pixels.empty());
    }
}

// The real platform's exit is std::exit: exit handlers and static destructors run while workers
// may still be reading. The program must end with its status, not in std::terminate or a crash.
TEST_F(StartupWorkersTest, AnExitWhileWorkersRunEndsWithItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("HEMORUNE_TEST_STARTUP_FILES", files.c_str(), 1);
    struct Case {
        const char* name;
        std::vector<std::string> missing;
        WindowResult window;
    };
    for (const Case& c : {Case{"display mode refused", {}, WindowResult::displayModeRefused},
                          Case{"first picture missing", {"qor_back2.png"}, WindowResult::ok},
                          Case{"a sound missing", {"menu2.wav"}, WindowResult::ok}}) {
        SCOPED_TRACE(c.name);
        const fs::path directory = startupDirectory(std::string("exit ") + c.name, c.missing, {});
        EXPECT_EXIT(
            {
                WorkingDirectory inDirectory(directory);
                chooseDecode("4");
                FakePlatform& fake = installFakePlatform();
                fake.windowResult = c.window;
                fake.exitEndsProcess = true;
                auto state = std::make_unique<GameState>();
                startUp(*state);
            },
            ::testing::ExitedWithCode(1), "");
        fs::remove_all(directory);
    }
    unsetenv("HEMORUNE_TEST_STARTUP_FILES");
}

} // namespace
