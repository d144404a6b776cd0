// buffer_ring.cpp - see buffer_ring.h.
#include "winapi/display/buffer_ring.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "winapi/display/driver.h"
#include "winapi/display/written_bits.h"

namespace {

// Appends the runs of set bits of word `word` of row y, as bytes of the image.
void AppendRuns(uint64_t run, int y, int word, int width, int stride, std::vector<CopyRun>& runs) {
    while (run != 0) {
        const int first = __builtin_ctzll(run);
        const uint64_t rest = ~(run >> first);
        const int length = rest == 0 ? 64 - first : __builtin_ctzll(rest);  // the set bits from `first` on
        run = length + first == 64 ? 0 : run & ~(((uint64_t(1) << length) - 1) << first);
        const int left = (word * 64 + first) * kWrittenColumns;
        const int right = std::min(width, left + length * kWrittenColumns);
        runs.push_back(CopyRun{int64_t(y) * stride + int64_t(left) * 4, (right - left) * 4});
    }
}

// Zeroes `bytes` from `out`, which starts a 64-byte line: whole lines go around the cache, since
// the screen reads them next and nothing here does.
void ClearRun(uint8_t* out, int bytes) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; bytes >= 64; bytes -= 64, out += 64) {
        __m128i* line = reinterpret_cast<__m128i*>(out);
        _mm_stream_si128(line, zero);
        _mm_stream_si128(line + 1, zero);
        _mm_stream_si128(line + 2, zero);
        _mm_stream_si128(line + 3, zero);
    }
#endif
    std::memset(out, 0, static_cast<size_t>(bytes));
}

// Makes the writes that went around the cache visible, before the screen may read them.
void FinishClears() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Brings a buffer up to date from the image's: the runs of columns written since. Most of what
// a frame leaves behind is black in the image, and black already in the buffer too, so the marks
// sort it first: a run black in both is passed over, one black in the image cleared. The runs to
// copy are short (a stroke crosses a row in a few groups) and lie in memory untouched since the
// last frame, so each is asked for a few runs before it is copied: copied as found, every run
// would wait on memory twice.
void CatchUp(BufferRing& ring, const RingBuffer& from, RingBuffer& to) {
    CatchUpBits bits;
    bits.behind = to.behind.data();
    bits.sourceMayBeLit = from.mayBeLit.data();
    bits.targetMayBeLit = to.mayBeLit.data();
    bits.wordsPerRow = ring.wordsPerRow;
    bits.width = ring.width;
    bits.stride = ring.stride;
    ListCatchUpRuns(bits, to.behindTop, to.behindBottom, ring.copies, ring.clears);
    to.behindTop = to.behindBottom = 0;
    const std::vector<CopyRun>& runs = ring.copies;
    constexpr size_t kRunsAhead = 8;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i + kRunsAhead < runs.size()) {
            __builtin_prefetch(from.pixels + runs[i + kRunsAhead].offset);
            __builtin_prefetch(to.pixels + runs[i + kRunsAhead].offset, 1);
        }
        // Most runs are a group or two of 16 pixels: copied a cache line at a time in place,
        // rather than through a call each.
        uint8_t* out = to.pixels + runs[i].offset;
        const uint8_t* in = from.pixels + runs[i].offset;
        int bytes = runs[i].bytes;
        for (; bytes >= 64; bytes -= 64, out += 64, in += 64) std::memcpy(out, in, 64);
        if (bytes > 0) std::memcpy(out, in, static_cast<size_t>(bytes));
    }
    for (const CopyRun& run : ring.clears) ClearRun(to.pixels + run.offset, run.bytes);
    if (!ring.clears.empty()) FinishClears();
}

// Brings the image up to date with the buffer it was handed out behind, where the paint did not.
void FinishCatchUp(BufferRing& ring) {
    if (ring.behindFrom < 0) return;
    CatchUp(ring, ring.buffers[ring.behindFrom], ring.buffers[ring.current]);
    ring.behindFrom = -1;
}

// What the paint wrote, for every buffer but the image: they fall behind by it.
void GatherWritten(BufferRing& ring) {
    int top = ring.height, bottom = 0;  // the rows written
    for (int y = 0; y < ring.height; ++y) {
        const size_t rowStart = size_t(int64_t(y) * ring.wordsPerRow);
        for (int word = 0; word < ring.wordsPerRow; ++word) {
            const uint64_t bits = ring.written[rowStart + size_t(word)];
            if (bits == 0) continue;
            ring.written[rowStart + size_t(word)] = 0;
            for (int i = 0; i < kRingBuffers; ++i) {
                if (i != ring.current) ring.buffers[i].behind[rowStart + size_t(word)] |= bits;
            }
            top = std::min(top, y);
            bottom = y + 1;
        }
    }
    if (top >= bottom) return;
    for (int i = 0; i < kRingBuffers; ++i) {
        RingBuffer& b = ring.buffers[i];
        if (i == ring.current) continue;
        const bool empty = b.behindTop == b.behindBottom;
        b.behindTop = empty ? top : std::min(b.behindTop, top);
        b.behindBottom = empty ? bottom : std::max(b.behindBottom, bottom);
    }
}

}  // namespace

void ListCatchUpRuns(const CatchUpBits& bits, int top, int bottom, std::vector<CopyRun>& copies,
                     std::vector<CopyRun>& clears) {
    copies.clear();
    clears.clear();
    for (int y = top; y < bottom; ++y) {
        const int64_t row = int64_t(y) * bits.wordsPerRow;
        for (int word = 0; word < bits.wordsPerRow; ++word) {
            const uint64_t behind = bits.behind[row + word];
            if (behind == 0) continue;
            bits.behind[row + word] = 0;
            const uint64_t sourceLit = bits.sourceMayBeLit[row + word];
            uint64_t& targetLit = bits.targetMayBeLit[row + word];
            AppendRuns(behind & sourceLit, y, word, bits.width, bits.stride, copies);
            AppendRuns(behind & ~sourceLit & targetLit, y, word, bits.width, bits.stride, clears);
            targetLit = (targetLit & ~behind) | (sourceLit & behind);
        }
    }
}

void InitBufferRing(BufferRing& ring, uint8_t* memory, int width, int height, int stride) {
    ring.width = width;
    ring.height = height;
    ring.stride = stride;
    ring.serial = NextImageSerial();
    ring.current = 0;
    ring.behindFrom = -1;
    ring.paints = 0;
    ring.wordsPerRow = WrittenWords(width);
    const size_t words = static_cast<size_t>(ring.wordsPerRow) * static_cast<size_t>(height);
    ring.written.assign(words, 0);
    // New memory is black: only a short last group of each row, which the bitmap copy does not
    // mark, is taken as maybe lit from the start, and stays so.
    std::vector<uint64_t> marks(words, 0);
    if (width % kWrittenColumns != 0) {
        const int last = width / kWrittenColumns;
        for (int y = 0; y < height; ++y) {
            marks[size_t(y) * size_t(ring.wordsPerRow) + size_t(last / 64)] |= uint64_t(1) << (last % 64);
        }
    }
    const size_t bufferBytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    for (int i = 0; i < kRingBuffers; ++i) {
        RingBuffer& b = ring.buffers[i];
        b = RingBuffer{};
        b.pixels = memory + bufferBytes * size_t(i);
        b.behind.assign(words, 0);
        b.mayBeLit = marks;
    }
    // A frame's runs: none made while animating.
    ring.copies.reserve(static_cast<size_t>(height) * 8);
    ring.clears.reserve(static_cast<size_t>(height) * 8);
}

int FreeRingBuffer(const BufferRing& ring) {
    int best = -1;
    for (int i = 0; i < kRingBuffers; ++i) {
        const RingBuffer& b = ring.buffers[i];
        if (!b.held && (best < 0 || b.drawnAt > ring.buffers[best].drawnAt)) best = i;
    }
    return best;
}

void RingImage(BufferRing& ring, DisplayImage& out) {
    if (ring.buffers[ring.current].held) {
        const int next = FreeRingBuffer(ring);
        if (next >= 0) {
            FinishCatchUp(ring);
            ring.behindFrom = ring.current;
            ring.current = next;
        }
    }
    const bool behind = ring.behindFrom >= 0;
    RingBuffer& image = ring.buffers[ring.current];
    image.drawnAt = ++ring.paints;
    out.pixels = image.pixels;
    out.width = ring.width;
    out.height = ring.height;
    out.pitch = ring.stride;
    out.bytesPerPixel = 4;
    out.redMask = 0xFF0000u;
    out.greenMask = 0xFF00u;
    out.blueMask = 0xFFu;
    out.alphaMask = 0;
    out.serial = ring.serial;
    ImageWrites& writes = ring.writes;
    writes.wordsPerRow = ring.wordsPerRow;
    writes.written = ring.written.data();
    writes.behind = behind ? image.behind.data() : nullptr;
    writes.behindSource = behind ? ring.buffers[ring.behindFrom].pixels : nullptr;
    writes.mayBeLit = image.mayBeLit.data();
    out.writes = &writes;
}

void RingPainted(BufferRing& ring) {
    FinishCatchUp(ring);
    GatherWritten(ring);
}
