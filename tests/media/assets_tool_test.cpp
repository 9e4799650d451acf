// The check and decode commands of the built hemorune-assets tool, run on files in a temp folder.
#include "png_oracle.h"
#include "support/fixture_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Status stays -1 when the pipe cannot be opened or the command ends by a signal, so a test
// expecting 0, 1 or 2 fails instead of passing by chance.
struct ToolRun {
    int status = -1;
    std::string output;
};

// Runs the command through the shell and keeps only its standard output, read to the end before
// pclose collects the wait status.
ToolRun runCommand(const std::string& command) {
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[512];
    // fgets hands back at most 511 bytes or one line at a time; appending each piece in order
    // rebuilds the whole output, long lines included.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.output += buffer;
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The tool path is single-quoted so a build folder with spaces survives the shell; the arguments
// must carry their own quotes. Standard error is dropped, so the tests match stdout alone.
ToolRun runTool(const std::string& arguments) {
    return runCommand(std::string("'") + HEMORUNE_TOOLS_DIR + "/hemorune-assets' " + arguments +
                      " 2>/dev/null");
}

class AssetsTool : public ::testing::Test {
  protected:
    // Pid and test name keep concurrent runs and separate tests out of each other's folder, and
    // remove_all clears what an aborted run left. notes.txt is not a PNG, so the passing check
    // below counts one picture, not two.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("hemorune-assets-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "IMGS");
        good = readFileBytes(pngSuiteDirectory() + "/basi3p04.png");
        ASSERT_FALSE(good.empty());
        writeBytes(folder / "IMGS" / "menu.png", good);
        writeBytes(folder / "notes.txt", {'h', 'i'});
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    std::vector<unsigned char> good;
};

TEST_F(AssetsTool, CheckListsEachBrokenPictureAndFails) {
    // short.png keeps 20 bytes, ending inside the header chunk. cut.PNG loses its last 12 bytes,
    // the IEND chunk, and its upper-case extension must still be counted: 3 files, 2 failed.
    writeBytes(folder / "short.png", std::vector<unsigned char>(good.begin(), good.begin() + 20));
    std::vector<unsigned char> noEnd(good.begin(), good.end() - 12);
    writeBytes(folder / "IMGS" / "cut.PNG", noEnd);

    const ToolRun failing = runTool("check '" + folder.string() + "'");
    EXPECT_EQ(failing.status, 1) << failing.output;
    EXPECT_NE(failing.output.find("short.png: error 27: "), std::string::npos) << failing.output;
    EXPECT_NE(failing.output.find("cut.PNG: error 30: "), std::string::npos) << failing.output;
    // Only failures are listed, so the intact picture must not be named.
    EXPECT_EQ(failing.output.find("menu.png"), std::string::npos) << failing.output;
    EXPECT_NE(failing.output.find("3 PNG files checked, 2 failed"), std::string::npos)
        << failing.output;

    fs::remove(folder / "short.png");
    fs::remove(folder / "IMGS" / "cut.PNG");
    const ToolRun passing = runTool("check '" + folder.string() + "'");
    EXPECT_EQ(passing.status, 0) << passing.output;
    EXPECT_NE(passing.output.find("1 PNG files checked, 0 failed"), std::string::npos)
        << passing.output;
}

TEST_F(AssetsTool, CheckLoadsEverySoundThroughTheGamesSoundPath) {
    // A real sound from the run folder beside a text file named as one; only the text file may be
    // reported.
    fs::copy_file(fs::path(HEMORUNE_RUN_DIR) / "pig.wav", folder / "pig.wav");
    writeBytes(folder / "HIT.WAV", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});

    const ToolRun failing = runTool("check '" + folder.string() + "'");
    EXPECT_EQ(failing.status, 1) << failing.output;
    EXPECT_NE(failing.output.find("HIT.WAV: "), std::string::npos) << failing.output;
    EXPECT_EQ(failing.output.find("pig.wav: "), std::string::npos) << failing.output;
    EXPECT_NE(failing.output.find("2 WAV files checked, 1 failed"), std::string::npos)
        << failing.output;

    fs::remove(folder / "HIT.WAV");
    const ToolRun passing = runTool("check '" + folder.string() + "'");
    EXPECT_EQ(passing.status, 0) << passing.output;
    EXPECT_NE(passing.output.find("1 WAV files checked, 0 failed"), std::string::npos)
        << passing.output;
}

TEST_F(AssetsTool, DecodeWritesTheRowsLibpngSees) {
    const fs::path out = folder / "menu.rgba";
    const ToolRun run =
        runTool("decode '" + (folder / "IMGS" / "menu.png").string() + "' '" + out.string() + "'");
    EXPECT_EQ(run.status, 0);
    // The tool prints width, height and error code; 0 means the RGBA rows were written.
    EXPECT_EQ(run.output, "32 32 0\n");
    OraclePicture expected;
    ASSERT_TRUE(decodeWithLibpng(good, expected));
    EXPECT_TRUE(readFileBytes(out.string()) == expected.rgba);
}

TEST_F(AssetsTool, DecodeReportsTheErrorWithTheHeaderSize) {
    std::vector<unsigned char> broken = good;
    broken[25] = 5; // colour type 5, after width and height were read
    writeBytes(folder / "broken.png", broken);
    const ToolRun run = runTool("decode '" + (folder / "broken.png").string() + "' '" +
                                (folder / "broken.rgba").string() + "'");
    EXPECT_NE(run.status, 0);
    // Width and height come from the header even though decoding then failed with error 31.
    EXPECT_EQ(run.output, "32 32 31\n");
}

// decode is all the decoders: the program that runs it loads the C and C++ runtimes and no media
// library, and hands every other command (and its usage) to hemorune-assets-media beside it.
TEST(AssetsToolProgram, DecodeLoadsNoMediaLibraryAndTheRestIsForwarded) {
    // ldd lists the shared libraries the tool loads; 2>&1 puts any ldd error into the failure
    // message.
    const ToolRun libraries =
        runCommand(std::string("ldd '") + HEMORUNE_TOOLS_DIR + "/hemorune-assets' 2>&1");
    ASSERT_EQ(libraries.status, 0) << libraries.output;
    EXPECT_NE(libraries.output.find("libc.so"), std::string::npos) << libraries.output;
    for (const char* media : {"libSDL2", "libGL", "libopenal", "libalut", "libftgl", "libfreetype",
                              "libpng", "libz.so", "libX11"}) {
        EXPECT_EQ(libraries.output.find(media), std::string::npos) << media;
    }
    // With no arguments the tool prints its usage and exits with 2. The usage must name the
    // forwarded commands too, and 2>&1 catches it on either stream.
    const ToolRun usage =
        runCommand(std::string("'") + HEMORUNE_TOOLS_DIR + "/hemorune-assets' 2>&1");
    EXPECT_EQ(usage.status, 2);
    for (const char* command :
         {"decode FILE.png", "check [DIR]", "generate OUTDIR", "sheet OUT", "icon OUT.png SIZE"}) {
        EXPECT_NE(usage.output.find(command), std::string::npos) << command << usage.output;
    }
}

} // namespace
