#include "media/texture.h"

#include "media/picture_file.h"
#include "media/picture_prefetch.h"
#include "media/texture_cover.h"
#include "system/gl_state.h"
#include "system/platform.h"
#include "system/startup_timings.h"
#include "system/steady_clock.h"

#include <GL/gl.h>

#include <cstdint>
#include <utility>

namespace {

// The caption is the UTF-8 form of "szarügy", passed on as it stands.
constexpr const char* boxText = "nyalod";
constexpr const char* boxCaption = "szar\xC3\xBCgy";

std::uint32_t createdCount = 0;

GLuint uploadPicture(DecodedPicture& picture) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture != 0) {
        createdCount += 1;
    }
    bindTexture2D(texture);
    // After a decode error the texture gets the header's size but no pixels: what the decoder
    // left is never zeroed, so uploading it would give a damaged picture a different texture on
    // every run, and the upload never reads past a buffer shorter than the size promises. In 64
    // bits: the header's 65536 x 16384 is 2^32 bytes, 0 in a 32-bit size_t.
    const std::uint32_t width = picture.width;
    const std::uint32_t height = picture.height;
    const std::uint64_t needed =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u;
    const bool complete = picture.error == 0 && width <= 0x7FFFFFFFu && height <= 0x7FFFFFFFu &&
                          needed <= static_cast<std::uint64_t>(picture.pixels.size());
    // GL_RGBA rather than the old component count 4: the same four 8-bit channels on the
    // desktop, and the only form WebGL takes.
    // The filters before the pixels: with the default, mipmapped minification the driver makes
    // room for a whole chain of levels at the upload (a third more), then copies the picture into
    // storage of one level at its first draw, a copy in the middle of a frame.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, 9729.0f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 complete ? picture.pixels.data() : nullptr);
    if (complete) {
        noteTextureCover(texture, std::move(picture.cover));
    }
    return texture;
}

} // namespace

TextureId loadTexture(const std::string& fileName) {
    const bool timed = startupTimingRunning();
    DecodedPicture picture;
    std::uint64_t waitMicros = 0;
    const bool fromWorker = takePrefetchedPicture(fileName, picture, waitMicros);
    if (!fromWorker) {
        picture = readPictureFile(fileName, timed);
    }
    if (!picture.opened) {
        showMessageBox(boxText, boxCaption, BoxIcon::information);
        exitProcess(1);
    }
    const std::uint64_t uploadStart = timed ? steadyMicros() : 0;
    if (picture.error != 0) {
        showMessageBox(boxText, boxCaption, BoxIcon::information);
    }

    // Without a GL context (static initialisation's call) no texture is made and the name stays
    // 0. The desktop's GL calls would do nothing then; the browser's must not be made at all.
    GLuint texture = 0;
    if (glContextCurrent()) {
        texture = uploadPicture(picture);
    }
    if (timed) {
        // Only this thread's time counts: a worker's read and decode ran beside the window's
        // creation and are reported apart, and what remains is the wait for a picture still in a
        // worker's hands. The box of a decode error is counted as upload; it only happens on
        // damaged files.
        countFileLoad(fileName);
        addLoadWork(LoadWork::pictureWait, waitMicros);
        if (!fromWorker) {
            addLoadWork(LoadWork::pictureRead, picture.readMicros);
            addLoadWork(LoadWork::pictureDecode, picture.decodeMicros);
        }
        addLoadWork(LoadWork::textureUpload, steadyMicros() - uploadStart);
    }
    return texture;
}

std::uint32_t texturesCreated() {
    return createdCount;
}
