// image_writes.h - what the surface tells the display as it writes into the window image, one
// call for each kind of write: which columns it changed (DisplayImage::written), which groups of
// the buffer may now be lit (DisplayImage::mayBeLit), and, where the image is behind the one
// shown (DisplayImage::behind), what must be brought up to date first. Groups of 16 columns a
// write covers in part are copied from `behindSource` before it; those it covers whole are the
// write's to fill. The back end copies the rest as it presents.
//
// Error convention: none; a null `written`, `mayBeLit` or `behind` means nothing to note, and
// the calls that need it do nothing.
#pragma once

#include "winapi/display/display.h"

// Copies group `group` of row y from behindSource if its bit is set, and clears the bit.
void CatchUpGroup(const DisplayImage& image, int y, int group);

// Copies every group that columns [from, to) of row y touch, where its bit is set.
void CatchUpColumns(const DisplayImage& image, int y, int from, int to);

// Before every column of an area is written: brings the groups the write covers in part up to
// date, and clears the bits of those it covers whole.
void ReadyAreaToWrite(const DisplayImage& image, const DisplayRect& r);

// Every column of the area is written, with anything.
void NoteAreaWritten(const DisplayImage& image, const DisplayRect& r);

// Before the row copies (bitmap_copy.h) of an area, one a row: brings up to date what they may
// write in part, and returns the image's behind bits for them to settle the whole groups with
// (CopyRowBits::behind: each row's words for its copy). Null where the image is not behind, or
// where the copies cannot settle them (rows off the cache lines, marks not the buffer's own, no
// written bits to note what they change): every group they touch is then brought up to date.
uint64_t* ReadyToCopyArea(const DisplayImage& image, const DisplayRect& r);
