// The failure places: the number that the failure message shows after
// "AT LINE", naming the operation that failed. Every place of both programs
// is here, so that no two operations share a number. A write that waits too
// long for another program's writes in the same folder fails at its own
// place with failure 75 (path/file access error).
#pragma once

// Start-up and station choice (the recovering openings).
inline constexpr int kPlaceMemory = 1007;             // memory ran out
inline constexpr int kPlaceStationList = 1111;        // reading STALIST.T&C
inline constexpr int kPlaceOutchanOpen = 1410;        // opening the printed-output channel
inline constexpr int kPlaceOutchanWrite = 1420;       // writing the printed-output channel
inline constexpr int kPlaceStartupFile = 2222;        // the start-up station file
inline constexpr int kPlaceTypedFile = 2224;          // a station file named at the prompt
inline constexpr int kPlaceReadStation = 2300;        // the layout of a station file
inline constexpr int kPlaceDefaultWrite = 2310;       // writing DEFAULT.TD4

// Calendar arithmetic.
inline constexpr int kPlaceDateToJd = 3110;
inline constexpr int kPlaceJdToDate = 3120;
inline constexpr int kPlaceParseDate = 3210;

// Reports.
inline constexpr int kPlaceGivenTime = 5410;  // the values report's time arithmetic
inline constexpr int kPlacePlotScale = 5510;  // the plot's interval count and division

// New station files.
inline constexpr int kPlaceTimeZone = 6110;           // the typed time zone
inline constexpr int kPlaceTimeDifference = 6210;     // a subordinate station's time differences
inline constexpr int kPlaceStationSave = 6310;        // writing the new station file
inline constexpr int kPlaceStationListAppend = 6320;  // appending its station list line

// The converter.
inline constexpr int kPlaceListing = 7050;   // making or reading TIDELIST.ALL
inline constexpr int kPlaceOpenOld = 7100;   // opening an old station file
inline constexpr int kPlaceReadOld = 7200;   // the layout of an old station file
inline constexpr int kPlaceWriteNew = 7300;  // writing a converted file

// The reports of the command line.
inline constexpr int kPlaceBatchStation = 8100;  // reading a station file
inline constexpr int kPlaceBatchPrint = 8200;    // the printed output caught from a report
inline constexpr int kPlaceBatchOutput = 8300;   // writing the --out file
inline constexpr int kPlaceCatalogIndex = 8400;  // writing a catalogue's index in the cache
