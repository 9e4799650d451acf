/*
 * Turns each window message into keyboard state, or into a quit request when the window is closed.
 */
#include "system/key_state.h"

std::array<std::uint8_t, 256> keyState{};

void windowProc(const WindowMessage& message) {
    switch (message.kind) {
    case MessageKind::close:
        postQuitMessage(0);
        break;
    case MessageKind::keyDown:
        // Masking keeps any wParam inside the table's 256 entries.
        keyState[message.wParam & 0xFFu] = 1;
        break;
    case MessageKind::keyUp:
        keyState[message.wParam & 0xFFu] = 0;
        break;
    case MessageKind::quit:
        break;
    }
}
