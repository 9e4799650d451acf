// The commands of hemorune-assets. Each command file registers one entry with a static
// CommandRegistration; main() looks the first argument up in that table. A program may also
// register a fallback, which gets the whole command line (argv[0] the program) of any command
// it does not hold, and of none.
#pragma once

#include <string_view>

using CommandFunction = int (*)(int argc, char** argv); // argv[0] is the command's name

struct CommandRegistration {
    CommandRegistration(std::string_view name, std::string_view usage, CommandFunction run);
};

struct FallbackRegistration {
    explicit FallbackRegistration(CommandFunction run);
};
