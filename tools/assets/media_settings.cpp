// The media library reads the settings the entry point of a program defines (the sound volumes);
// hemorune-assets-media's are the main build's defaults.
#include "system/settings.h"

GameSettings gameSettings{50, 50, true, 600, 800};
