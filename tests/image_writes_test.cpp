// What a write tells the window image: which columns it wrote, and, where the image is behind
// the one shown, that groups of 16 columns it covers in part are brought up to date first, those
// it covers whole left to the write.
#include <gtest/gtest.h>

#include <cstdint>
#include <array>
#include <vector>

#include "winapi/bitmap_copy.h"
#include "winapi/display/image_writes.h"

namespace {

constexpr uint32_t kStale = 0x111111u;  // what the image holds where it is behind
constexpr uint32_t kShown = 0x222222u;  // what the buffer shown holds there

// A 40-pixel image of two rows on cache lines (48 pixels apart): groups [0, 16), [16, 32) and
// the short last one, [32, 40).
constexpr int kRowPixels = 48;
struct BehindImage {
    alignas(64) std::array<uint32_t, 2 * kRowPixels> pixels;
    std::array<uint32_t, 2 * kRowPixels> shown;
    std::vector<uint64_t> bits = {0b111, 0b111};  // every group of both rows behind
    ImageWrites writes;
    DisplayImage image;

    BehindImage() {
        pixels.fill(kStale);
        shown.fill(kShown);
        image.pixels = reinterpret_cast<uint8_t*>(pixels.data());
        image.width = 40;
        image.height = 2;
        image.pitch = 4 * kRowPixels;
        image.bytesPerPixel = 4;
        writes.wordsPerRow = 1;
        writes.behind = bits.data();
        writes.behindSource = reinterpret_cast<const uint8_t*>(shown.data());
        image.writes = &writes;
    }
    BehindImage(const BehindImage&) = delete;

    // Which groups of row 0 now hold the shown pixels, as bits.
    uint64_t CaughtUp() const {
        uint64_t groups = 0;
        for (int x = 0; x < 40; ++x) {
            if (pixels[size_t(x)] == kShown) groups |= uint64_t(1) << (x / 16);
        }
        return groups;
    }
};

TEST(BehindColumns, PartGroupsAreBroughtUpToDateAndWholeOnesLeftToTheWrite) {
    struct Case {
        int from, to;
        uint64_t caughtUp;  // groups copied from the shown buffer
        uint64_t behind;    // groups still behind after
    };
    const Case cases[] = {
        {0, 40, 0b000, 0b000},   // all whole, the short last group too: the write fills them
        {5, 20, 0b011, 0b100},   // both in part
        {16, 32, 0b000, 0b101},  // one whole group
        {33, 38, 0b100, 0b011},  // part of the short last group
        {10, 10, 0b000, 0b111},  // nothing written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.from << ", " << c.to << ")");
        BehindImage b;
        ReadyAreaToWrite(b.image, DisplayRect{c.from, 0, c.to, 1});
        EXPECT_EQ(b.CaughtUp(), c.caughtUp);
        EXPECT_EQ(b.bits[0], c.behind);
        EXPECT_EQ(b.bits[1], 0b111u) << "another row";
        for (int x = 0; x < 40; ++x) EXPECT_EQ(b.pixels[size_t(kRowPixels + x)], kStale) << "another row, column " << x;
    }
}

TEST(BehindColumns, CatchingUpColumnsCopiesEveryGroupTheyTouchOnce) {
    BehindImage b;
    CatchUpColumns(b.image, 0, 20, 40);  // group 1 in part, the short last one whole
    EXPECT_EQ(b.CaughtUp(), 0b110u);
    EXPECT_EQ(b.bits[0], 0b001u);
    b.shown[size_t(20)] = kStale;  // a second catch-up of the same groups copies nothing
    CatchUpColumns(b.image, 0, 16, 40);
    EXPECT_EQ(b.pixels[size_t(20)], kShown);
    EXPECT_EQ(b.bits[1], 0b111u) << "another row";
}

// Before row copies: with written bits, on cache lines, only the groups they cover in part are
// brought up to date, and the whole ones are left for the copies to settle (the short last one
// they write column by column); otherwise every group they touch is brought up to date.
TEST(BehindColumns, RowCopiesAreReadiedByTheirMarksAndTheirRowsAlignment) {
    struct alignas(64) Row {
        uint32_t pixels[48];
    };
    const struct {
        int offset;          // pixels from a cache line's start
        bool withWritten;    // the image keeps written bits
        bool settledByCopy;  // the row's behind bits are handed to the copy
        uint64_t caughtUp;   // groups copied before the copy
        uint64_t behind;     // left for the copy
        uint64_t marks;      // of the buffer afterwards
    } cases[] = {
        {0, true, true, 0b001, 0b010, 0b001},
        {1, true, false, 0b111, 0b000, 0b111},
        {0, false, false, 0b111, 0b000, 0b111},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row at pixel " << c.offset << " of a cache line, written bits "
                                        << c.withWritten);
        Row row[2] = {};
        uint32_t* pixels = row[0].pixels + c.offset;
        std::vector<uint32_t> shown(40, kShown);
        uint64_t behind = 0b111, written = 0, marks = 0;
        DisplayImage image;
        image.pixels = reinterpret_cast<uint8_t*>(pixels);
        image.width = 40;
        image.height = 1;
        image.pitch = 160;
        image.bytesPerPixel = 4;
        ImageWrites writes;
        writes.written = c.withWritten ? &written : nullptr;
        writes.wordsPerRow = 1;
        writes.behind = &behind;
        writes.behindSource = reinterpret_cast<const uint8_t*>(shown.data());
        writes.mayBeLit = &marks;
        image.writes = &writes;
        const uint64_t* settle = ReadyToCopyArea(image, DisplayRect{5, 0, 40, 1});
        EXPECT_EQ(settle, c.settledByCopy ? &behind : nullptr);
        uint64_t caughtUp = 0;
        for (int x = 0; x < 40; ++x) caughtUp |= pixels[x] == kShown ? uint64_t(1) << (x / 16) : 0;
        EXPECT_EQ(caughtUp, c.caughtUp);
        EXPECT_EQ(behind, c.behind);
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(marks, c.marks);
    }
}

// A whole row copied over a buffer behind leaves it exactly the source's, every group of it,
// those black in the buffer included, without a pixel from the buffer shown; what it passed over
// is noted as changed all the same, and is in the span that reaches the screen, since the buffer
// shown may hold something else there.
TEST(BehindColumns, ARowCopiedWholeBringsEveryGroupUpToDateFromTheSource) {
    constexpr int kWidth = 72;  // four groups on cache lines and a short last one
    using CopyFn = CopySpan (*)(uint32_t*, const CopyRowBits&, const uint8_t*, int, int, int, uint32_t, ptrdiff_t);
    for (CopyFn copy : {CopyRow, CopyRowPortable}) {
        struct alignas(64) Row {
            uint32_t pixels[kWidth];
        } row;
        for (int x = 0; x < kWidth; ++x) row.pixels[x] = (x / 16) % 2 == 0 ? kStale : 0;  // groups 0, 2, 4 lit
        uint64_t marks = 0b10101;
        std::vector<uint32_t> shown(kWidth, kShown);
        std::vector<uint8_t> source(3 * kWidth, 0);
        for (int x = 20; x < 24; ++x) source[size_t(3 * x)] = 0x40;  // lit in group 1 only
        uint64_t behind = 0b11111, written = 0;
        DisplayImage image;
        image.pixels = reinterpret_cast<uint8_t*>(row.pixels);
        image.width = kWidth;
        image.height = 1;
        image.pitch = 4 * kWidth;
        image.bytesPerPixel = 4;
        ImageWrites writes;
        writes.written = &written;
        writes.wordsPerRow = 1;
        writes.behind = &behind;
        writes.behindSource = reinterpret_cast<const uint8_t*>(shown.data());
        writes.mayBeLit = &marks;
        image.writes = &writes;

        const CopyRowBits bits = RowCopyBits(image, ReadyToCopyArea(image, DisplayRect{0, 0, kWidth, 1}), 0);
        const CopySpan span = copy(row.pixels, bits, source.data(), kWidth, 0, kWidth, 0, 0);
        FinishRowCopies();
        EXPECT_EQ(behind, 0u);
        EXPECT_EQ(written, 0b11111u);
        EXPECT_EQ(span.first, 0);
        EXPECT_EQ(span.last, kWidth);
        for (int x = 0; x < kWidth; ++x) {
            EXPECT_EQ(row.pixels[x], x >= 20 && x < 24 ? 0x40u : 0u) << "column " << x;
        }
        EXPECT_EQ(marks, 0b10010u) << "afterwards only the lit group and the short last one may be lit";
    }
}

TEST(BehindColumns, AreasAndImagesNotBehind) {
    BehindImage b;
    ReadyAreaToWrite(b.image, DisplayRect{8, 0, 24, 2});  // in part: groups 0 and 1, both rows
    EXPECT_EQ(b.CaughtUp(), 0b011u);
    EXPECT_EQ(b.bits[0], 0b100u);
    EXPECT_EQ(b.bits[1], 0b100u);
    EXPECT_EQ(b.pixels[kRowPixels + 3], kShown) << "the second row is brought up to date too";

    BehindImage none;
    none.writes.behind = nullptr;
    ReadyAreaToWrite(none.image, DisplayRect{8, 0, 24, 2});
    CatchUpGroup(none.image, 0, 0);
    CatchUpColumns(none.image, 0, 0, 40);
    EXPECT_EQ(ReadyToCopyArea(none.image, DisplayRect{0, 0, 40, 2}), nullptr);
    EXPECT_EQ(none.CaughtUp(), 0u);

    uint64_t written[2] = {}, marks[2] = {};
    b.writes.written = written;
    b.writes.mayBeLit = marks;
    NoteAreaWritten(b.image, DisplayRect{20, 0, 40, 2});
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(written[y], 0b110u) << "row " << y;
        EXPECT_EQ(marks[y], 0b110u) << "what was written may be lit, row " << y;
    }
    marks[0] = 0;
    CatchUpGroup(b.image, 0, 2);
    EXPECT_EQ(marks[0], 0b100u) << "a group caught up holds what the buffer shown does";
    CatchUpGroup(b.image, 0, 0);
    EXPECT_EQ(marks[0], 0b100u) << "one not behind is left as it is";
}

// An image whose rows do not start on a cache line (an X11 surface of an odd width): its marks
// count groups from the row's first line, as the copy does, so that what a fill wrote is copied
// over, not passed over as black.
TEST(ImageMarks, AWriteMarksTheCopysGroupsOnRowsOffTheCacheLines) {
    constexpr int kWidth = 60;
    for (const int offset : {0, 4, 15}) {  // pixels past a line's start: groups start 12 and 1 pixels in
        SCOPED_TRACE(testing::Message() << "row " << offset << " pixels into a cache line");
        struct alignas(64) Row {
            uint32_t pixels[kWidth + 16];
        } row = {};
        uint32_t* pixels = row.pixels + offset;
        uint64_t marks = 0;  // black, and known to be
        ImageWrites writes;
        writes.wordsPerRow = 1;
        writes.mayBeLit = &marks;
        DisplayImage image;
        image.pixels = reinterpret_cast<uint8_t*>(pixels);
        image.width = kWidth;
        image.height = 1;
        image.pitch = 4 * kWidth;
        image.bytesPerPixel = 4;
        image.redMask = 0xFF0000u;
        image.greenMask = 0xFF00u;
        image.blueMask = 0xFFu;
        image.writes = &writes;
        const DisplayRect filled = {20, 0, 40, 1};
        NoteAreaWritten(image, filled);
        for (int x = filled.left; x < filled.right; ++x) pixels[x] = 0x123456u;
        const std::vector<uint8_t> black(3 * kWidth, 0);
        CopyRow(pixels, RowCopyBits(image, nullptr, 0), black.data(), kWidth, 0, kWidth, 0, 0);
        FinishRowCopies();
        for (int x = 0; x < kWidth; ++x) EXPECT_EQ(pixels[x], 0u) << "column " << x;
    }
}

}  // namespace
