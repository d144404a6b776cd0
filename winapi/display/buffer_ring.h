// buffer_ring.h - a window image shown through a few buffers of memory, which the screen may
// read from until it lets go of them: each paint draws into one the screen does not hold,
// brought up to date from the newest as it is handed out, so that to the surface they are one
// image (one serial) whose memory moves. The Wayland back end shows its shared memory this way,
// and the off-screen one its heap, so that the same bookkeeping is tested without a compositor.
//
// Each buffer remembers which groups were written since it was last the image (the written
// bits the surface sets, image_writes.h) and is brought up to date from the image it fell
// behind, those groups only, as it is painted: the paint writes most of them anyway, and clears
// their bits as it does (ImageWrites::behind). Each buffer keeps its own marks, so that neither
// the paint nor the catch-up writes a group black in both, and a group black in the image is
// cleared rather than copied. With two buffers that is what the last paint wrote; a third is
// taken only while the screen holds both.
//
// The back end owns the memory and says which buffers the screen holds (RingBuffer::held: the
// back end's to write, the ring's to read). Error convention: none; the ring works on memory
// it was given.
#pragma once

#include <cstdint>
#include <vector>

#include "winapi/display/display.h"
#include "winapi/display/image_writes.h"

// Bytes of a buffer: from `offset`, `bytes` long.
struct CopyRun {
    int64_t offset = 0;
    int bytes = 0;
};

// What brings a buffer up to date from the image's: the image is `source`, the buffer `target`.
// `behind` names the buffer's groups behind, a bit per 16 columns (`wordsPerRow` words a row of
// an image `width` pixels wide, 4 bytes a pixel, rows `stride` bytes apart); each side's
// `mayBeLit` marks, laid out alike, promise black where clear (ImageWrites::mayBeLit).
struct CatchUpBits {
    uint64_t* behind = nullptr;
    const uint64_t* sourceMayBeLit = nullptr;
    uint64_t* targetMayBeLit = nullptr;
    int wordsPerRow = 0;
    int width = 0;
    int stride = 0;
};

// The runs of bytes rows [top, bottom) of the buffer catch up with, in memory order: where the
// source may be lit, runs to copy; where it is black and the buffer may not be, runs to clear;
// where both are black, none. The behind bits are cleared, and the buffer's marks become the
// source's there.
void ListCatchUpRuns(const CatchUpBits& bits, int top, int bottom, std::vector<CopyRun>& copies,
                     std::vector<CopyRun>& clears);

constexpr int kRingBuffers = 3;

struct RingBuffer {
    uint8_t* pixels = nullptr;
    bool held = false;     // the screen reads it: the back end sets this as it shows it, and clears it
    uint64_t drawnAt = 0;  // the paint it was last the image for; 0: never
    // Its groups written into the image since it was last the image, and the rows holding
    // them all ([behindTop, behindBottom), empty when equal).
    std::vector<uint64_t> behind;
    int behindTop = 0;
    int behindBottom = 0;
    std::vector<uint64_t> mayBeLit;  // its marks
};

struct BufferRing {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes a row, a whole number of 64-byte lines
    uint64_t serial = 0;
    RingBuffer buffers[kRingBuffers];
    int current = 0;      // the buffer that is the image
    int behindFrom = -1;  // the buffer the image is still behind, or -1
    uint64_t paints = 0;
    int wordsPerRow = 0;
    std::vector<uint64_t> written;  // the image's written bits
    ImageWrites writes;             // handed out with the image
    std::vector<CopyRun> copies;    // the catch-up's, kept for their memory
    std::vector<CopyRun> clears;
};

// Takes kRingBuffers buffers of `stride` x `height` bytes, one after another from `memory`
// (which starts a 64-byte line), all zero: black, as a new image is.
void InitBufferRing(BufferRing& ring, uint8_t* memory, int width, int height, int stride);

// The free buffer that fell behind the least, or -1 when the screen holds them all.
int FreeRingBuffer(const BufferRing& ring);

// The image for the next paint: the buffer last drawn into while the screen does not hold it;
// once it does, a free one, which the paint brings up to date as it writes. Should the screen
// hold them all, drawing goes on in the image's own buffer rather than stop.
void RingImage(BufferRing& ring, DisplayImage& out);

// A paint is done: the image is brought up to date where the paint did not write, and the other
// buffers fall behind by what it wrote. The back end then shows `current`.
void RingPainted(BufferRing& ring);
