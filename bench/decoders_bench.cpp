// Our inflate against zlib's uncompress and libdeflate on the same zlib streams, and our PNG
// decoder against libpng set up for the same RGBA8 output on the same file bytes, side by side in
// one run. The inputs are the whole PngSuite, every picture of the game's run directory, a
// 1024 x 1024 photo-like picture, a 1024 x 1024 sprite sheet and three bare 4 MiB zlib streams;
// an aggregate input decodes all its files one after another in each iteration. Every inflate
// writes into an output buffer of the stream's exact size, made once before timing (ours gets it
// as its first guess, libdeflate as its exact size, through one decompressor reused throughout).
// Before timing, every output is checked against zlib's; an input where they differ is reported
// and not timed.
//
// Run (a Release or RelWithDebInfo build; the run-data target fills the run directory):
//   cmake --build build -j2 --target bench_decoders
//   build/bench/bench_decoders [--run-dir=DIR] [--per-file] [--benchmark_filter=REGEX]
//   build/bench/bench_decoders --write-pictures=DIR
//     --run-dir         pictures to load instead of the build's run directory
//     --per-file        also one line per PngSuite file
//     --write-pictures  writes the photo-like picture and the sprite sheet to DIR as
//                       Photo1024.png and Sprites1024.png (for bench/measure_cold_decode.sh)
//                       and ends
//
// One more figure has no reference: the time our decoder takes on a fuzzer's find, a 147-byte
// interlaced image of width 0 and height 150,994,953 (fuzz/corpus/png/empty-tall-interlaced.png),
// which must cost no work per row. libpng refuses the file, so only ours is timed.
//
// Every line reports bytes_per_second of output (decompressed bytes for inflate, RGBA bytes for
// PNG). The tables at the end compare CPU time (the machine may be shared) within this run:
// ratio = our MB/s / reference MB/s, above 1 when ours is faster; for inflate against zlib and
// against libdeflate. For PNG it also gives the share
// of our decoding time spent in inflate and the ratio of the time outside inflate
// ((libpng - zlib) / (ours - our inflate)).
#include "bench_inputs.h"
#include "media/inflate.h"
#include "media/png.h"
#include "png_oracle.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One output buffer of the exact size per stream, made before the timing starts.
std::vector<Bytes> exactOutputs(const BenchInput& input) {
    std::vector<Bytes> outputs;
    for (const ZlibStream& stream : input.streams) {
        outputs.emplace_back(stream.inflatedSize);
    }
    return outputs;
}

void runOurInflate(benchmark::State& state, const BenchInput& input) {
    std::vector<Bytes> outputs = exactOutputs(input);
    for (auto _ : state) {
        for (std::size_t i = 0; i < input.streams.size(); ++i) {
            const Bytes& compressed = input.streams[i].compressed;
            std::size_t produced = 0;
            const unsigned error = inflateZlibInto(outputs[i].data(), outputs[i].size(),
                                                   compressed.data(), compressed.size(), produced);
            benchmark::DoNotOptimize(error);
            benchmark::DoNotOptimize(outputs[i].data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.inflatedBytes));
}

void runZlibUncompress(benchmark::State& state, const BenchInput& input) {
    std::vector<Bytes> outputs = exactOutputs(input);
    for (auto _ : state) {
        for (std::size_t i = 0; i < input.streams.size(); ++i) {
            const Bytes& compressed = input.streams[i].compressed;
            uLongf size = outputs[i].size();
            const int result =
                uncompress(outputs[i].data(), &size, compressed.data(), compressed.size());
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(outputs[i].data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.inflatedBytes));
}

void runLibdeflate(benchmark::State& state, const BenchInput& input) {
    std::vector<Bytes> outputs = exactOutputs(input);
    libdeflate_decompressor* decompressor = sharedLibdeflateDecompressor();
    for (auto _ : state) {
        for (std::size_t i = 0; i < input.streams.size(); ++i) {
            const Bytes& compressed = input.streams[i].compressed;
            const libdeflate_result result =
                libdeflate_zlib_decompress(decompressor, compressed.data(), compressed.size(),
                                           outputs[i].data(), outputs[i].size(), nullptr);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(outputs[i].data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.inflatedBytes));
}

// Both decoders write into an output buffer kept from file to file, so neither pays for fresh
// pages there.
void runOurPng(benchmark::State& state, const BenchInput& input) {
    Bytes pixels;
    for (auto _ : state) {
        for (const Bytes& file : input.pngFiles) {
            std::uint32_t width = 0;
            std::uint32_t height = 0;
            const unsigned error = pngToRgba(pixels, width, height, file.data(), file.size());
            benchmark::DoNotOptimize(error);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.rgbaBytes));
}

void runLibpng(benchmark::State& state, const BenchInput& input) {
    OraclePicture picture;
    for (auto _ : state) {
        for (const Bytes& file : input.pngFiles) {
            const bool decoded = decodeWithLibpng(file, picture);
            benchmark::DoNotOptimize(decoded);
            benchmark::DoNotOptimize(picture.rgba.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.rgbaBytes));
}

// The fuzzer's find, read from the corpus; empty when the file is missing.
Bytes readEmptyTallFile() {
    std::FILE* file =
        std::fopen(HEMORUNE_SOURCE_DIR "/fuzz/corpus/png/empty-tall-interlaced.png", "rb");
    Bytes bytes;
    if (file == nullptr) {
        return bytes;
    }
    int byte = 0;
    while ((byte = std::fgetc(file)) != EOF) {
        bytes.push_back(static_cast<unsigned char>(byte));
    }
    std::fclose(file);
    return bytes;
}

constexpr const char* emptyTallName = "EmptyTallInterlaced/png/ours";

void registerEmptyTall(const Bytes& file) {
    benchmark::RegisterBenchmark(emptyTallName, [&file](benchmark::State& state) {
        Bytes pixels;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        if (file.empty() || pngToRgba(pixels, width, height, file.data(), file.size()) != 0) {
            state.SkipWithError("the file is missing or no longer decodes");
            return;
        }
        for (auto _ : state) {
            const unsigned error = pngToRgba(pixels, width, height, file.data(), file.size());
            benchmark::DoNotOptimize(error);
        }
    })->Unit(benchmark::kMicrosecond);
}

using Runner = void (*)(benchmark::State&, const BenchInput&);

struct Contender {
    const char* name;
    Runner run;
};

constexpr Contender ourInflate{"inflate/ours", runOurInflate};
constexpr Contender zlibInflate{"inflate/zlib", runZlibUncompress};
constexpr Contender libdeflateInflate{"inflate/libdeflate", runLibdeflate};
constexpr Contender ourPng{"png/ours", runOurPng};
constexpr Contender libpngPng{"png/libpng", runLibpng};

void registerContender(const BenchInput& input, const Contender& contender) {
    const std::string name = input.name + "/" + contender.name;
    benchmark::RegisterBenchmark(name.c_str(), [&input, contender](benchmark::State& state) {
        if (!input.problem.empty()) {
            state.SkipWithError(input.problem.c_str());
            return;
        }
        contender.run(state, input);
    });
}

void registerInput(const BenchInput& input) {
    registerContender(input, ourInflate);
    registerContender(input, zlibInflate);
    registerContender(input, libdeflateInflate);
    if (!input.pngFiles.empty()) {
        registerContender(input, ourPng);
        registerContender(input, libpngPng);
    }
}

// Seconds of CPU time per iteration of every benchmark run, by name.
using Timings = std::map<std::string, double>;

// The usual console output, and the timings kept for the summary. With repetitions the median
// is kept.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    explicit SummaryReporter(Timings& timings)
        : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_Color : OO_None), timings_(timings) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !medians_.count(name))) {
                timings_[name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            }
            if (median) {
                medians_[name] = true;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

  private:
    Timings& timings_;
    std::map<std::string, bool> medians_;
};

double megabytesPerSecond(std::size_t bytes, double seconds) {
    return static_cast<double>(bytes) / seconds / 1e6;
}

double findTiming(const Timings& timings, const std::string& input, const Contender& contender) {
    const auto found = timings.find(input + "/" + contender.name);
    return found == timings.end() ? 0.0 : found->second;
}

void printSummary(const std::vector<BenchInput>& inputs, const Timings& timings) {
    std::printf("\n%-28s %10s %10s %10s %8s %8s\n", "inflate", "ours MB/s", "zlib MB/s", "libdefl.",
                "/zlib", "/libdefl");
    for (const BenchInput& input : inputs) {
        const double ours = findTiming(timings, input.name, ourInflate);
        const double zlib = findTiming(timings, input.name, zlibInflate);
        const double libdeflate = findTiming(timings, input.name, libdeflateInflate);
        if (ours <= 0 || zlib <= 0 || libdeflate <= 0) {
            continue;
        }
        const auto rate = [&](double seconds) {
            return megabytesPerSecond(input.inflatedBytes, seconds);
        };
        std::printf("%-28s %10.1f %10.1f %10.1f %8.2f %8.2f\n", input.name.c_str(), rate(ours),
                    rate(zlib), rate(libdeflate), zlib / ours, libdeflate / ours);
    }
    std::printf("\n%-28s %10s %10s %8s\n", "png", "ours MB/s", "libpng", "ratio");
    for (const BenchInput& input : inputs) {
        const double ours = findTiming(timings, input.name, ourPng);
        const double libpng = findTiming(timings, input.name, libpngPng);
        if (ours <= 0 || libpng <= 0) {
            continue;
        }
        std::printf("%-28s %10.1f %10.1f %8.2f\n", input.name.c_str(),
                    megabytesPerSecond(input.rgbaBytes, ours),
                    megabytesPerSecond(input.rgbaBytes, libpng), libpng / ours);
    }
    std::printf("\n%-28s %14s %14s %14s\n", "input", "ours inflate%", "libpng zlib%",
                "outside ratio");
    for (const BenchInput& input : inputs) {
        const double oursInflate = findTiming(timings, input.name, ourInflate);
        const double oursPng = findTiming(timings, input.name, ourPng);
        const double zlib = findTiming(timings, input.name, zlibInflate);
        const double libpng = findTiming(timings, input.name, libpngPng);
        if (oursInflate <= 0 || oursPng <= 0 || zlib <= 0 || libpng <= 0) {
            continue;
        }
        std::printf("%-28s %13.1f%% %13.1f%% %14.2f\n", input.name.c_str(),
                    100 * oursInflate / oursPng, 100 * zlib / libpng,
                    (libpng - zlib) / (oursPng - oursInflate));
    }
    const auto emptyTall = timings.find(emptyTallName);
    if (emptyTall != timings.end()) {
        std::printf("\nEmptyTallInterlaced (width 0, height 150994953): %.2f us a decode\n",
                    emptyTall->second * 1e6);
    }
}

// The photo-like picture and the sprite sheet as files, for the cold-decode comparison.
bool writePictures(const std::string& directory) {
    for (const BenchInput& input : {photoInput(), spriteSheetInput()}) {
        const std::string path = directory + "/" + input.name + ".png";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const Bytes& bytes = input.pngFiles.at(0);
        const bool written =
            file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file == nullptr || std::fclose(file) != 0 || !written || !input.problem.empty()) {
            std::fprintf(stderr, "bench_decoders: cannot write %s %s\n", path.c_str(),
                         input.problem.c_str());
            return false;
        }
        std::printf("%s\n", path.c_str());
    }
    return true;
}

// Takes this program's own options out of the argument list.
void takeOwnOptions(int& argc, char** argv, std::string& runDirectory, bool& perFile,
                    std::string& pictureDirectory) {
    const std::string runDirOption = "--run-dir=";
    const std::string writeOption = "--write-pictures=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(runDirOption, 0) == 0) {
            runDirectory = argument.substr(runDirOption.size());
        } else if (argument.rfind(writeOption, 0) == 0) {
            pictureDirectory = argument.substr(writeOption.size());
        } else if (argument == "--per-file") {
            perFile = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
}

} // namespace

int main(int argc, char** argv) {
    std::string runDirectory = HEMORUNE_RUN_DIR;
    bool perFile = false;
    std::string pictureDirectory;
    takeOwnOptions(argc, argv, runDirectory, perFile, pictureDirectory);
    if (!pictureDirectory.empty()) {
        return writePictures(pictureDirectory) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::vector<BenchInput> inputs;
    inputs.push_back(pngSuiteInput());
    inputs.push_back(runDirectoryInput(runDirectory));
    inputs.push_back(photoInput());
    inputs.push_back(spriteSheetInput());
    inputs.push_back(textStreamInput());
    inputs.push_back(noisyStreamInput());
    inputs.push_back(sparseStreamInput());
    if (perFile) {
        for (BenchInput& input : pngSuiteFileInputs()) {
            inputs.push_back(std::move(input));
        }
    }
    for (const BenchInput& input : inputs) {
        if (!input.problem.empty()) {
            std::fprintf(stderr, "%s: %s\n", input.name.c_str(), input.problem.c_str());
        }
        registerInput(input);
    }
    const Bytes emptyTallFile = readEmptyTallFile();
    registerEmptyTall(emptyTallFile);
    Timings timings;
    SummaryReporter reporter(timings);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(inputs, timings);
    benchmark::Shutdown();
    return 0;
}
