// hemorune-scores submit: kept replays sent to a server, one line of result each.
#pragma once

#include <string>
#include <vector>

// An http:// address "http://HOST[:PORT][/PATH]": the games go to PATH/api/games.
struct ServerAddress {
    std::string host;
    std::string port = "80";
    std::string path; // without a trailing slash
};

bool parseServerAddress(const std::string& url, ServerAddress& address);

// Prints "FILE: 201 entered: ..." or "FILE: 422 refused: ..." for each; 0 when every game was
// entered (or had been), 1 otherwise.
int submitFiles(const ServerAddress& address, const std::vector<std::string>& files);
