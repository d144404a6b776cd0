// image_writes.h - what the surface tells the display as it writes into the window image, one
// call for each kind of write: which columns it wrote (DisplayImage::written), and, where the
// image is behind the one shown (DisplayImage::behind), what must be brought up to date first.
// Groups of 16 columns a write covers in part are copied from `behindSource` before it; those it
// covers whole are the write's to fill. The back end copies the rest as it presents.
//
// Error convention: none; a null `written` or `behind` means nothing to note, and the calls that
// need it do nothing.
#pragma once

#include "winapi/display/display.h"

// Copies group `group` of row y from behindSource if its bit is set, and clears the bit.
void CatchUpGroup(const DisplayImage& image, int y, int group);

// Copies every group that columns [from, to) of row y touch, where its bit is set.
void CatchUpColumns(const DisplayImage& image, int y, int from, int to);

// Before columns [from, to) of row y are written: brings the groups the write covers in part up
// to date; of those it covers whole, clears the bits when it writes every column (`writesAll`),
// and leaves them to the writer otherwise.
void ReadyToWrite(const DisplayImage& image, int y, int from, int to, bool writesAll);

// ReadyToWrite for every row of an area that is written whole.
void ReadyAreaToWrite(const DisplayImage& image, const DisplayRect& r);

// Every column of the area is written.
void NoteAreaWritten(const DisplayImage& image, const DisplayRect& r);

// Before a row copy that writes only the groups it finds lit or marked as maybe lit (`marks`,
// bitmap_copy.h; null for none), and notes them in the row's written bits: brings up to date
// those it may write in part (all of them in a row off the cache lines, whose groups straddle two
// bits, or where nothing notes what the copy wrote), and marks the whole ones still behind, so
// that the copy writes them.
void ReadyToCopyRow(const DisplayImage& image, int y, int from, int to, uint64_t* marks);

// After that copy: every group the row's written bits name is up to date, written whole or
// brought up to date before it was written in part.
void RowCopied(const DisplayImage& image, int y);
