// behind_columns.h - what a write into the window image does where the image is behind the one
// shown (DisplayImage::behind): groups of 16 columns the write covers in part are brought up to
// date from `behindSource` first; those it covers whole are the write's to fill, and their bits
// are cleared by whoever knows they were written. The back end copies the rest as it presents.
//
// Error convention: none; a null `behind` means nothing is behind, and every call does nothing.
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
