#pragma once

// How many pages of a PDF are looked at for codes, and at what resolution.
inline constexpr int kScannedPages = 3;
inline constexpr int kScanDpi = 200;
// How long the pages of one PDF may take to draw: a damaged or deliberately
// nested one is given up after that.
inline constexpr int kMostScanMs = 10000;
