// The page under the browser build: browser_host.js, a JavaScript library linked into the
// programs, with the page itself (web/page.js) behind it. Only the browser's own files use it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Milliseconds, unsigned and wrapping like the desktop's clock; it stands still while the tab is
// hidden, so that no timer of the game runs on unseen.
std::uint32_t pageClock();
// Hands control back to the page and returns at least this many milliseconds later (0: as soon as
// the page has had its turn), and not before the tab is shown again. Returns the microseconds it
// waited.
std::uint32_t waitOnPage(std::uint32_t milliseconds);
// A modal box of the page with the caption, text and OK; returns when it is dismissed.
void showPageBox(const char* text, const char* caption, int icon);
// The canvas at this drawing size, inside the page or in the browser's full screen.
void showCanvas(int width, int height, bool fullScreen);
// Non-zero when the canvas lost the keyboard focus since the last call.
int canvasFocusLost();
// Called at every buffer swap, with the pacing waits since the one before.
void notePresentedFrame(std::uint32_t sleepAskedMilliseconds, std::uint32_t sleptMicros);
// The game has ended with this status (-1: an orderly shut-down): the page says so and falls
// silent.
void endPage(int status);
// Never comes back: the program stops where it is.
void haltOnPage();

// The page's storage for the files the game writes. readPageStorage sets a malloc'd copy of the
// stored bytes with its size (null and 0 when nothing is stored) and returns 1, or returns 0 when
// the storage cannot be read or no memory can be had for the copy (the page then says once that
// the scores cannot be read); writePageStorage replaces them in one step and returns 0 when they
// could not be kept beyond this page.
int readPageStorage(const char* key, char** data, std::size_t* size);
int writePageStorage(const char* key, const char* data, std::size_t size);

// A game's replay file, named as the desktop names it: the page keeps it in the site's storage
// and offers to download or watch it.
void keepPageReplay(const char* name, const std::uint8_t* data, std::size_t size,
                    const char* program, std::int32_t score);

// Called once the audio device is open: the page holds it until the player's first key or click.
void holdPageAudio();
// Called before the audio device is closed: every playing clip stops.
void silencePageAudio();
}
