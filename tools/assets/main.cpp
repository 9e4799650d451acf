// hemorune-assets and hemorune-assets-media: dispatch to the command named by the first argument.
// A command the program does not hold goes to its fallback, when it registered one.
#include "command.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

// One registered command; a null run marks a free slot in the table.
struct Command {
    std::string_view name;
    std::string_view usage;
    CommandFunction run = nullptr;
};

// Function-local statics are built on their first call, so registrations that run during other
// files' static initialization find the table ready, whatever order those files initialize in.
std::array<Command, 16>& commandTable() {
    static std::array<Command, 16> table{};
    return table;
}

CommandFunction& fallbackCommand() {
    static CommandFunction fallback = nullptr;
    return fallback;
}

int printUsage() {
    std::fprintf(stderr, "usage:\n");
    for (const Command& command : commandTable()) {
        if (command.run != nullptr) {
            // usage is a string_view and may not be null-terminated, so its length is passed
            // through %.*s.
            std::fprintf(stderr, "  hemorune-assets %.*s\n", static_cast<int>(command.usage.size()),
                         command.usage.data());
        }
    }
    return 2;
}

} // namespace

FallbackRegistration::FallbackRegistration(CommandFunction run) {
    fallbackCommand() = run;
}

CommandRegistration::CommandRegistration(std::string_view name, std::string_view usage,
                                         CommandFunction run) {
    // Takes the first free slot; once all 16 slots are filled, a further registration is not
    // stored.
    for (Command& command : commandTable()) {
        if (command.run == nullptr) {
            command = Command{name, usage, run};
            return;
        }
    }
}

int main(int argc, char** argv) {
    const std::string wanted = argc >= 2 ? argv[1] : "";
    for (const Command& command : commandTable()) {
        if (argc >= 2 && command.run != nullptr && command.name == wanted) {
            // Shifting argv makes the command's name its argv[0]. The fallback instead gets the
            // whole line, and it is also reached when no arguments are given.
            return command.run(argc - 1, argv + 1);
        }
    }
    if (fallbackCommand() != nullptr) {
        return fallbackCommand()(argc, argv);
    }
    if (argc < 2) {
        return printUsage();
    }
    std::fprintf(stderr, "hemorune-assets: unknown command '%s'\n", wanted.c_str());
    return printUsage();
}
