#include "system/display_guardian.h"

#include "system/display_restore.h"
#include "system/xrandr_display.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The game's end of the connection to the guardian; -1 when there is none.
int guardianSocket = -1;

// How long the game waits for the guardian's record before it opens its window without one.
constexpr int handshakeMilliseconds = 2000;

// One report: the width and height of a mode the game sets, 0 x 0 when it holds none.
using ModeReport = std::array<std::int32_t, 2>;

// The guardian only knows X11; SDL told to use another video driver changes no X mode.
bool usesX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver == nullptr || *driver == '\0' || std::strcmp(driver, "x11") == 0;
}

// Without its X connection the guardian can put nothing back: it simply ends.
int endWithoutDisplay(Display*) {
    _exit(0);
}

// The guardian keeps only its socket, on descriptor 3: a pipe of a terminal or a test script left
// open here would keep its reader waiting after the game has ended.
void keepOnlySocket(int& socket) {
    const int moved = fcntl(socket, F_DUPFD, 3);
    if (moved != 3) {
        dup2(moved, 3);
    }
    socket = 3;
    const int null = open("/dev/null", O_RDWR);
    for (int standard = 0; standard < 3; ++standard) {
        dup2(null, standard);
    }
    syscall(SYS_close_range, 4u, ~0u, 0u);
}

// Waits until the game is gone: its process has ended, or every copy of its socket is closed.
// Meanwhile takes the game's mode reports.
GameMode watchGame(int socket, int gameProcess, Display* display) {
    GameMode mode;
    std::array<unsigned char, 64 * sizeof(ModeReport)> buffer{};
    std::size_t held = 0;
    for (;;) {
        std::array<pollfd, 3> watched = {pollfd{socket, POLLIN, 0}, pollfd{gameProcess, POLLIN, 0},
                                         pollfd{ConnectionNumber(display), POLLIN, 0}};
        if (poll(watched.data(), watched.size(), -1) < 0) {
            continue; // EINTR
        }
        if (watched[1].revents != 0) {
            return mode; // the game's process ended (SDL's message boxes may hold the socket)
        }
        if (watched[0].revents != 0) {
            const ssize_t count = read(socket, buffer.data() + held, buffer.size() - held);
            if (count == 0 || (count < 0 && errno != EINTR)) {
                return mode;
            }
            held += static_cast<std::size_t>(std::max<ssize_t>(count, 0));
            std::size_t used = 0;
            for (; held - used >= sizeof(ModeReport); used += sizeof(ModeReport)) {
                ModeReport report{};
                std::memcpy(report.data(), buffer.data() + used, sizeof report);
                mode = GameMode{report[0], report[1]};
            }
            std::memmove(buffer.data(), buffer.data() + used, held - used);
            held -= used;
        }
        if (watched[2].revents != 0) {
            // Nothing is asked of the server; reading shows whether the connection is still there.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
            }
        }
    }
}

[[noreturn]] void runGuardian(int socket, pid_t game) {
    setsid();
    // A name of its own, so that `killall -9 hemorune` or `pkill -x hemorune` ends the game and
    // leaves the guardian to restore the display.
    prctl(PR_SET_NAME, "hemorune-guard");
    // A terminal's Ctrl+C and a logout signal the whole process group: the guardian outlives them
    // to restore the display.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        std::signal(signal, SIG_IGN);
    }
    keepOnlySocket(socket);
    // A descriptor of the game's process that becomes readable when the process ends, zombie or
    // not; the game is alive now, since it waits for the answer below.
    const int gameProcess = static_cast<int>(syscall(SYS_pidfd_open, game, 0u));
    Display* display = usesX11() ? XOpenDisplay(nullptr) : nullptr;
    if (display == nullptr || gameProcess < 0 || !hasCrtcRandr(display)) {
        _exit(0);
    }
    XSetIOErrorHandler(endWithoutDisplay);
    DisplayRecord recorded;
    const char ready = 1;
    if (!readDisplay(display, recorded) || write(socket, &ready, 1) != 1) {
        _exit(0);
    }
    const GameMode mode = watchGame(socket, gameProcess, display);
    DisplayRecord now;
    if (readDisplay(display, now)) {
        applyRestore(display, recorded, planRestore(recorded, now, mode));
    }
    XCloseDisplay(display);
    _exit(0);
}

} // namespace

void startDisplayGuardian() {
    std::array<int, 2> ends{};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        return;
    }
    const pid_t game = getpid();
    const pid_t first = fork();
    if (first == 0) {
        // The first child only starts the guardian and ends: the guardian, orphaned at once,
        // belongs to init, which reaps it, and never to a game that would have to.
        close(ends[0]);
        if (fork() == 0) {
            runGuardian(ends[1], game);
        }
        _exit(0);
    }
    close(ends[1]);
    if (first < 0) {
        close(ends[0]);
        return;
    }
    while (waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
    }
    pollfd answer{ends[0], POLLIN, 0};
    char ready = 0;
    if (poll(&answer, 1, handshakeMilliseconds) == 1 && read(ends[0], &ready, 1) == 1) {
        guardianSocket = ends[0];
    } else {
        close(ends[0]); // no guardian: no X display, or it did not answer in time
    }
}

void reportDisplayMode(int width, int height) {
    if (guardianSocket < 0) {
        return;
    }
    const ModeReport report = {width, height};
    // MSG_NOSIGNAL: a guardian that has ended (its X connection lost) must not take the game along.
    if (send(guardianSocket, report.data(), sizeof report, MSG_NOSIGNAL) !=
        static_cast<ssize_t>(sizeof report)) {
        close(guardianSocket);
        guardianSocket = -1;
    }
}
