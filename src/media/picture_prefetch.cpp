#include "media/picture_prefetch.h"

#include "system/steady_clock.h"

#include <condition_variable>
#include <cstdint>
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

// The mutex guards everything but the threads themselves, which the main thread alone starts and
// joins.
struct Prefetch {
    std::mutex mutex;
    std::condition_variable slotDecoded;
    // Not resized while any worker of this prefetch runs: a worker finds its slot again by index.
    std::vector<Slot> slots;
    std::size_t nextToClaim = 0; // workers take the slots in list order
    std::size_t nextToTake = 0;  // the next picture loadTexture is expected to ask for
    bool running = false;
    bool stopping = false;
    PrefetchSummary summary;
    // The main thread's block for the first worker to map and free (prefaultStartupHeap).
    std::size_t heapPrefaultBytes = 0;
    unsigned char* prefaultBlock = nullptr;
    std::size_t prefaultBlockBytes = 0;

    std::vector<std::thread> workers;
};

// Made once and never destroyed: an exit from anywhere (a box, a refused display mode) runs static
// destructors, and no worker may then find its state gone or a joinable thread be destroyed. The
// exit handler joins the workers before any destructor runs.
Prefetch& prefetch() {
    static Prefetch* const state = new Prefetch;
    return *state;
}

bool exitHandlerRegistered = false;

// The workers of the last prefetch; they end by themselves once it is stopped.
void joinWorkers(Prefetch& shared) {
    for (std::thread& worker : shared.workers) {
        worker.join();
    }
    shared.workers.clear();
    const std::lock_guard lock(shared.mutex);
    std::free(std::exchange(shared.prefaultBlock, nullptr));
}

void stopAtExit() {
    stopPicturePrefetch();
    joinWorkers(prefetch());
}

// Writes to every page of the block, so that the kernel maps them now, on this thread (each fault
// takes only its own area's lock, so the main thread's mappings meanwhile are not held up), then
// hands the block back to the heap it came from, which keeps it.
void mapAndFree(unsigned char* block, std::size_t bytes) {
    constexpr std::size_t pageSize = 4096;
    volatile unsigned char* page = block;
    for (std::size_t offset = 0; offset < bytes; offset += pageSize) {
        page[offset] = 0;
    }
    std::free(block);
}

// Meanwhile the main thread may have read the picture itself, passed it over or stopped.
void hand(Slot& slot, DecodedPicture&& picture) {
    if (slot.state == SlotState::decoding) {
        slot.picture = std::move(picture);
        slot.state = SlotState::ready;
    }
}

void runWorker(Prefetch& shared) {
    std::unique_lock lock(shared.mutex);
    if (shared.prefaultBlock != nullptr) {
        unsigned char* block = std::exchange(shared.prefaultBlock, nullptr);
        const std::size_t bytes = shared.prefaultBlockBytes;
        lock.unlock();
        mapAndFree(block, bytes);
        lock.lock();
    }
    for (;;) {
        while (shared.nextToClaim < shared.slots.size() &&
               shared.slots[shared.nextToClaim].state != SlotState::waiting) {
            shared.nextToClaim += 1;
        }
        if (shared.stopping || shared.nextToClaim == shared.slots.size()) {
            return;
        }
        const std::size_t index = shared.nextToClaim++;
        shared.slots[index].state = SlotState::decoding;
        const std::string fileName = shared.slots[index].fileName;
        // Start-up makes textures of a few pictures more than once: their later listings get a
        // copy of this decode, which takes a fraction of decoding the file again.
        std::vector<std::size_t> twins;
        for (std::size_t later = index + 1; later < shared.slots.size(); ++later) {
            Slot& twin = shared.slots[later];
            if (twin.state == SlotState::waiting && twin.fileName == fileName) {
                twin.state = SlotState::decoding;
                twins.push_back(later);
            }
        }
        lock.unlock();
        DecodedPicture picture = readPictureFile(fileName, true);
        std::vector<DecodedPicture> copies(twins.size(), picture);
        for (DecodedPicture& copy : copies) {
            copy.readMicros = 0;
            copy.decodeMicros = 0;
        }
        lock.lock();
        shared.summary.decodedByWorkers += 1;
        shared.summary.copiedByWorkers += copies.size();
        shared.summary.workerReadMicros += picture.readMicros;
        shared.summary.workerDecodeMicros += picture.decodeMicros;
        hand(shared.slots[index], std::move(picture));
        for (std::size_t i = 0; i < twins.size(); ++i) {
            hand(shared.slots[twins[i]], std::move(copies[i]));
        }
        shared.slotDecoded.notify_all();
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

void dropSlot(Slot& slot) {
    slot.state = SlotState::done;
    slot.picture = DecodedPicture{};
}

} // namespace

void startPicturePrefetch(std::span<const char* const> files, int workers) {
    Prefetch& shared = prefetch();
    stopPicturePrefetch();
    joinWorkers(shared);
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
        if (shared.heapPrefaultBytes > 0) {
            // Taken here, so that it comes from this thread's heap; malloc itself writes only to
            // its first page.
            shared.prefaultBlock =
                static_cast<unsigned char*>(std::malloc(shared.heapPrefaultBytes));
            shared.prefaultBlockBytes = shared.heapPrefaultBytes;
        }
    }
    if (!exitHandlerRegistered) {
        exitHandlerRegistered = std::atexit(stopAtExit) == 0;
    }
    for (int i = 0; i < workers; ++i) {
        try {
            shared.workers.emplace_back(runWorker, std::ref(shared));
        } catch (const std::system_error&) {
            // Fewer workers, or none: loadTexture reads whatever no worker has decoded.
            break;
        }
    }
    const std::lock_guard lock(shared.mutex);
    shared.summary.workers = static_cast<int>(shared.workers.size());
}

bool takePrefetchedPicture(const std::string& fileName, DecodedPicture& picture,
                           std::uint64_t& waitMicros) {
    Prefetch& shared = prefetch();
    std::unique_lock lock(shared.mutex);
    waitMicros = 0;
    if (!shared.running) {
        return false;
    }
    const std::size_t found = findListed(shared, fileName);
    if (found == shared.slots.size()) {
        shared.summary.unlisted.push_back(fileName);
        return false;
    }
    for (std::size_t i = shared.nextToTake; i < found; ++i) {
        dropSlot(shared.slots[i]);
        shared.summary.passedOver += 1;
    }
    shared.nextToTake = found + 1;
    Slot& slot = shared.slots[found];
    if (slot.state == SlotState::waiting) {
        // No worker has got this far: reading it here is quicker than waiting.
        dropSlot(slot);
        shared.summary.readHere += 1;
        return false;
    }
    if (slot.state == SlotState::decoding) {
        const std::uint64_t waitStart = steadyMicros();
        shared.slotDecoded.wait(lock, [&slot] { return slot.state == SlotState::ready; });
        waitMicros = steadyMicros() - waitStart;
    }
    picture = std::move(slot.picture);
    dropSlot(slot);
    shared.summary.fromWorkers += 1;
    return picture.opened;
}

void stopPicturePrefetch() {
    Prefetch& shared = prefetch();
    const std::lock_guard lock(shared.mutex);
    if (!shared.running) {
        return;
    }
    shared.running = false;
    shared.stopping = true;
    shared.summary.untaken = shared.slots.size() - shared.nextToTake;
    for (Slot& slot : shared.slots) {
        dropSlot(slot);
    }
}

bool picturePrefetchRunning() {
    Prefetch& shared = prefetch();
    const std::lock_guard lock(shared.mutex);
    return shared.running;
}

void prefaultStartupHeap(std::size_t bytes) {
    Prefetch& shared = prefetch();
    const std::lock_guard lock(shared.mutex);
    shared.heapPrefaultBytes = bytes;
}

PrefetchSummary picturePrefetchSummary() {
    Prefetch& shared = prefetch();
    const std::lock_guard lock(shared.mutex);
    return shared.summary;
}
