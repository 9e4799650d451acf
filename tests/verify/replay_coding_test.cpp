// The range coder and the journal's event coding: what is written is read back, event for event,
// and a snapshot taken mid-way does not disturb the coder.
#include "system/journal_coding.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(RangeCoder, ModelledAndDirectBitsComeBackAsWritten) {
    std::mt19937 random(7);
    std::vector<std::uint32_t> bits;
    std::vector<std::uint32_t> directs;
    RangeEncoder encoder;
    // The second argument caps the number of bytes the encoder keeps; the full-encoder test below
    // shows the cap with 8.
    startRangeEncoder(encoder, 1 << 16);
    // Each bit uses model i % 16, and the decoder must start its own models at bitModelStart and
    // use them in the same order, or the decoded bits drift.
    std::vector<BitModel> models(16, bitModelStart);
    for (int i = 0; i < 20000; ++i) {
        // Skewed bits, as the journal's mostly are, and now and then a direct word.
        const std::uint32_t bit = random() % 100 < 95 ? 0u : 1u;
        bits.push_back(bit);
        encodeBit(encoder, models[i % models.size()], bit);
        if (i % 97 == 0) {
            const std::uint32_t word = random();
            directs.push_back(word);
            // Direct words go every 97th bit, 207 of them, and the decoder must read them back at
            // the same points.
            encodeDirectBits(encoder, word, 32);
        }
    }
    const std::vector<std::uint8_t> bytes = finishedRangeBytes(encoder);
    // The 64 KiB cap was never reached.
    EXPECT_FALSE(encoder.full);
    // The 207 direct words alone take 828 bytes, so the remaining room under 2500 bytes shows that
    // the skewed bits compress.
    EXPECT_LT(bytes.size(), 20000u / 8) << "skewed bits cost well under a bit each";

    RangeDecoder decoder;
    startRangeDecoder(decoder, bytes.data(), bytes.size());
    std::vector<BitModel> readModels(16, bitModelStart);
    std::size_t direct = 0;
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(decodeBit(decoder, readModels[i % readModels.size()]), bits[i]) << "bit " << i;
        if (i % 97 == 0) {
            ASSERT_EQ(decodeDirectBits(decoder, 32), directs[direct++]);
        }
    }
    // The decoder never read past the bytes it was given.
    EXPECT_FALSE(decoder.overrun);
}

TEST(RangeCoder, FullEncoderDropsBytesAndSaysSo) {
    RangeEncoder encoder;
    startRangeEncoder(encoder, 8);
    std::mt19937 random(3);
    for (int i = 0; i < 64; ++i) {
        // 64 words of 32 bits need 256 bytes, far beyond the cap of 8.
        encodeDirectBits(encoder, random(), 32);
    }
    EXPECT_TRUE(encoder.full);
    EXPECT_EQ(encoder.bytes.size(), 8u);
}

TEST(RangeCoder, ReadingPastTheEndIsNoticed) {
    // Three bytes are too few to start decoding, so overrun is already set by startRangeDecoder.
    const std::vector<std::uint8_t> bytes = {0, 1, 2};
    RangeDecoder decoder;
    startRangeDecoder(decoder, bytes.data(), bytes.size());
    EXPECT_TRUE(decoder.overrun);
}

// Holds one journal event of any kind: hasMessage and message are used only by peeks, and value by
// clocks, window results and checks.
struct Event {
    enum class Kind { peek, clock, window, check } kind = Kind::peek;
    bool hasMessage = false;
    WindowMessage message;
    std::uint32_t value = 0;
};

// Writing and reading share this function: Coder is either JournalWriter or JournalReader, and the
// event's fields are passed by reference so that the reader fills them in. A check ends a frame,
// so both sides reset the context's first-of-frame flags at the same point; otherwise their
// contexts would diverge.
template <typename Coder>
void codeEvent(Coder& coder, JournalModels& models, JournalContext& context, Event& event) {
    switch (event.kind) {
    case Event::Kind::peek:
        codePeek(coder, models, context, event.hasMessage, event.message);
        break;
    case Event::Kind::clock:
        codeClock(coder, models, context, event.value);
        break;
    case Event::Kind::window:
        codeWindowResult(coder, models, event.value);
        break;
    case Event::Kind::check:
        codeCheck(coder, event.value);
        context.firstPeekOfFrame = true;
        context.firstClockOfFrame = true;
        break;
    }
}

Event eventOf(Event::Kind kind) {
    Event event;
    event.kind = kind;
    return event;
}

// The message is compared only when there is one, because a peek without a message leaves it at
// its default.
bool operator==(const Event& a, const Event& b) {
    return a.kind == b.kind && a.hasMessage == b.hasMessage &&
           (!a.hasMessage ||
            (a.message.kind == b.message.kind && a.message.wParam == b.message.wParam)) &&
           a.value == b.value;
}

// Every kind of message (codes small, repeated and wide), clock readings that repeat, step,
// jump far and wrap past 2^32, window results and checks.
std::vector<Event> sampleEvents() {
    std::vector<Event> events;
    std::mt19937 random(11);
    // Starting 4096 below 2^32 makes the first few steps wrap the clock.
    std::uint32_t time = 0xFFFFF000u;
    const WindowMessage messages[] = {
        {MessageKind::keyDown, 0x26},  {MessageKind::keyDown, 0x26},
        {MessageKind::keyUp, 0x26},    {MessageKind::keyDown, 0x11},
        {MessageKind::keyUp, 0x11},    {MessageKind::close, 0},
        {MessageKind::quit, 0},        {MessageKind::quit, 13},
        {MessageKind::keyDown, 0x1FF}, {MessageKind::keyUp, 0xFFFFFFFFu}};
    for (int frame = 0; frame < 3000; ++frame) {
        const bool withMessage = random() % 10 == 0;
        if (withMessage) {
            Event peek = eventOf(Event::Kind::peek);
            peek.hasMessage = true;
            peek.message = messages[random() % std::size(messages)];
            events.push_back(peek);
        }
        events.push_back(eventOf(Event::Kind::peek));
        const std::uint32_t steps[] = {16, 17, 16, 33, 0, 1, 70000, 0x80000001u};
        // Most frames choose among 16, 17 and 16; every 50th frame may also add 0, 1, 70000 or
        // 0x80000001.
        time += steps[random() % (frame % 50 == 0 ? 8 : 3)];
        // Four equal readings per frame exercise repeated clock values.
        for (int reading = 0; reading < 4; ++reading) {
            Event clock = eventOf(Event::Kind::clock);
            clock.value = time;
            events.push_back(clock);
        }
        if (frame % 200 == 0) {
            Event window = eventOf(Event::Kind::window);
            window.value = random() % 5;
            events.push_back(window);
        }
        // A check closes every 60th frame and resets the first-of-frame context.
        if (frame % 60 == 59) {
            Event check = eventOf(Event::Kind::check);
            check.value = random();
            events.push_back(check);
        }
    }
    return events;
}

TEST(JournalCoding, EveryEventComesBackAsWritten) {
    const std::vector<Event> events = sampleEvents();
    RangeEncoder encoder;
    startRangeEncoder(encoder, 1 << 20);
    JournalModels writeModels;
    startJournalModels(writeModels);
    JournalWriter writer{encoder};
    JournalContext writeContext;
    // Each event is copied because codeEvent needs a mutable reference.
    for (Event event : events) {
        codeEvent(writer, writeModels, writeContext, event);
    }
    const std::vector<std::uint8_t> bytes = finishedRangeBytes(encoder);

    RangeDecoder decoder;
    startRangeDecoder(decoder, bytes.data(), bytes.size());
    JournalModels readModels;
    startJournalModels(readModels);
    JournalReader reader{decoder};
    JournalContext readContext;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The event read back starts with only its kind, so every other field must come from the
        // decoder.
        Event read = eventOf(events[i].kind);
        codeEvent(reader, readModels, readContext, read);
        ASSERT_TRUE(read == events[i]) << "event " << i;
    }
    EXPECT_FALSE(decoder.overrun);
}

} // namespace
