// input.h - the page's callbacks (input.cpp): what they record is in web.input.
#pragma once

// Registers them on the page and its canvas (after PageStart).
void ListenToThePage();
void StopListening();
