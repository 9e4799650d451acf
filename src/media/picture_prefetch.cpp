#include "media/picture_prefetch.h"

#include "system/steady_clock.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

enum class SlotState { waiting, decoding, ready, done };

struct Slot {
    std::string fileName;
    SlotState state = SlotState::waiting;
    DecodedPicture picture;
};

struct Prefetch {
    std::mutex mutex;
    std::condition_variable slotReady;
    std::vector<Slot> slots;
    std::size_t nextToClaim = 0; // workers take the slots in list order
    std::size_t nextToTake = 0;  // the next picture loadTexture is expected to ask for
    bool running = false;
    bool stopping = false;
    std::vector<std::thread> workers;
    PrefetchSummary summary;
};

// Made once and never destroyed: an exit from anywhere (a box, a refused display mode) runs static
// destructors, and no worker may then find its state gone or a joinable thread be destroyed. The
// exit handler joins the workers before any destructor runs.
Prefetch& prefetch() {
    static Prefetch* const state = new Prefetch;
    return *state;
}

bool exitHandlerRegistered = false;

void stopAtExit() {
    stopPicturePrefetch();
}

void runWorker(Prefetch& shared) {
    std::unique_lock lock(shared.mutex);
    for (;;) {
        while (shared.nextToClaim < shared.slots.size() &&
               shared.slots[shared.nextToClaim].state != SlotState::waiting) {
            shared.nextToClaim += 1;
        }
        if (shared.stopping || shared.nextToClaim == shared.slots.size()) {
            return;
        }
        Slot& slot = shared.slots[shared.nextToClaim];
        slot.state = SlotState::decoding;
        const std::string fileName = slot.fileName;
        lock.unlock();
        DecodedPicture picture = readPictureFile(fileName, true);
        lock.lock();
        shared.summary.workerReadMicros += picture.readMicros;
        shared.summary.workerDecodeMicros += picture.decodeMicros;
        // A slot passed over while it was decoded is dropped.
        if (slot.state == SlotState::decoding) {
            slot.picture = std::move(picture);
            slot.state = SlotState::ready;
            shared.slotReady.notify_all();
        }
    }
}

// The first slot at or after the next expected one that holds this file; slots.size() if none.
std::size_t findListed(const Prefetch& shared, const std::string& fileName) {
    for (std::size_t i = shared.nextToTake; i < shared.slots.size(); ++i) {
        if (shared.slots[i].fileName == fileName) {
            return i;
        }
    }
    return shared.slots.size();
}

} // namespace

void startPicturePrefetch(std::span<const char* const> files, int workers) {
    stopPicturePrefetch();
    Prefetch& shared = prefetch();
    {
        const std::lock_guard lock(shared.mutex);
        shared.summary = PrefetchSummary{};
        if (workers <= 0) {
            return;
        }
        shared.slots.clear();
        for (const char* file : files) {
            shared.slots.push_back(Slot{file, SlotState::waiting, {}});
        }
        shared.nextToClaim = 0;
        shared.nextToTake = 0;
        shared.stopping = false;
        shared.running = true;
        shared.summary.listed = shared.slots.size();
    }
    if (!exitHandlerRegistered) {
        exitHandlerRegistered = std::atexit(stopAtExit) == 0;
    }
    for (int i = 0; i < workers; ++i) {
        try {
            shared.workers.emplace_back(runWorker, std::ref(shared));
        } catch (const std::system_error&) {
            // Fewer workers, or none: loadTexture reads whatever no worker has started.
            break;
        }
    }
    const std::lock_guard lock(shared.mutex);
    shared.summary.workers = static_cast<int>(shared.workers.size());
}

bool takePrefetchedPicture(const std::string& fileName, DecodedPicture& picture, bool& fromWorker,
                           std::uint64_t& waitMicros) {
    Prefetch& shared = prefetch();
    std::unique_lock lock(shared.mutex);
    waitMicros = 0;
    fromWorker = false;
    if (!shared.running) {
        return false;
    }
    const std::size_t found = findListed(shared, fileName);
    if (found == shared.slots.size()) {
        shared.summary.unlisted.push_back(fileName);
        return false;
    }
    for (std::size_t i = shared.nextToTake; i < found; ++i) {
        shared.slots[i].state = SlotState::done;
        shared.slots[i].picture = DecodedPicture{};
        shared.summary.passedOver += 1;
    }
    shared.nextToTake = found + 1;
    Slot& slot = shared.slots[found];
    if (slot.state == SlotState::waiting) {
        // No worker has got this far: reading it here is quicker than waiting.
        slot.state = SlotState::done;
        lock.unlock();
        picture = readPictureFile(fileName, true);
        lock.lock();
    } else {
        if (slot.state != SlotState::ready) {
            const std::uint64_t waitStart = steadyMicros();
            shared.slotReady.wait(lock, [&slot] { return slot.state == SlotState::ready; });
            waitMicros = steadyMicros() - waitStart;
        }
        picture = std::move(slot.picture);
        slot.picture = DecodedPicture{};
        slot.state = SlotState::done;
        fromWorker = true;
        shared.summary.takenFromWorkers += 1;
    }
    shared.summary.taken += 1;
    return picture.opened;
}

void stopPicturePrefetch() {
    Prefetch& shared = prefetch();
    {
        const std::lock_guard lock(shared.mutex);
        if (!shared.running) {
            return;
        }
        shared.stopping = true;
        shared.summary.untaken = shared.slots.size() - shared.nextToTake;
    }
    shared.slotReady.notify_all();
    for (std::thread& worker : shared.workers) {
        worker.join();
    }
    const std::lock_guard lock(shared.mutex);
    shared.workers.clear();
    shared.slots.clear();
    shared.running = false;
}

bool picturePrefetchRunning() {
    Prefetch& shared = prefetch();
    const std::lock_guard lock(shared.mutex);
    return shared.running;
}

PrefetchSummary picturePrefetchSummary() {
    Prefetch& shared = prefetch();
    const std::lock_guard lock(shared.mutex);
    return shared.summary;
}
