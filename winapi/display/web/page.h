// page.h - what the web back end asks of the page, in the page's own script (page.cpp, small
// pieces of JavaScript): the canvas, its size in device pixels, putting rows of pixels on it,
// full screen, the pointer's look, and the sleep that hands the browser its turn.
//
// Error convention: none; a page without a canvas gets one, and what the browser refuses (full
// screen without a gesture) simply does not happen.
#pragma once

#include <cstdint>

#include "winapi/display/rect.h"

// Finds the page's canvas (id "pavo"), or makes one, and starts measuring it.
void PageStart();
// The canvas's size in device pixels, as the browser last measured it; false before the first
// measure.
bool PageCanvasPixels(int& width, int& height);
// The canvas's size in CSS pixels, for the pointer's place.
void PageCanvasCss(double& width, double& height);
// Its CSS size at the device pixel ratio, for when the browser has not measured it yet.
void PageEstimatePixels(int& width, int& height);
// The canvas's own pixels, width x height.
void PageSetCanvasSize(int width, int height);
// Puts `area` of the canvas from a band of `rows` packed rows of bytes red, green, blue and
// alpha, `width` pixels each: the area's top row is the band's first, at the same columns.
void PagePutBand(const void* band, int width, int rows, const DisplayRect& area);
// A paint has ended: one more frame shown, as the page's tests count them.
void PagePresented();
void PageRequestFullscreen();
// Whether the page has the keyboard now (document.hasFocus).
bool PageHasFocus();
void PageLeaveFullscreen();
// No pointer over the canvas while the page is full screen.
void PageHidePointer(bool hidden);
// Hands the browser its turn until `ms` have passed (-1: no limit) or PageWake is called.
void PageSleep(int ms);
// Ends the sleep, once the callback that calls it has returned to the browser.
void PageWake();
