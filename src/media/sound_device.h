// The audio device and the WAV reader under sound.cpp. On the desktop, freealut over OpenAL Soft
// (sound_device_alut.cpp); in the browser, Emscripten's OpenAL over Web Audio and a WAV reader of
// the game's own (sound_device_browser.cpp), since freealut is not built there.
#pragma once

#include <AL/al.h>

#include <string>

// Opens the audio device with a current context; false when there is none to open.
bool openSoundDevice();
// A silent output in its place, so that buffers and sources behave as with a device.
void openSilentSoundDevice();
// Closes whichever of the two is open.
void closeSoundDevice();

// Reads the WAV file into the buffer. False when the file cannot be read: the buffer then holds
// nothing and an OpenAL error is left for the load's one check.
bool loadWavInto(ALuint buffer, const std::string& fileName);
// Why the last loadWavInto returned false, for the asset check.
std::string wavFailure();
