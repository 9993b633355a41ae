#pragma once
// "config.ini" in the working directory: read once at start-up into the
// settings record (written with the defaults when missing). Nothing is ever
// written back to the file. A value that cannot be used (no number, or a
// number outside its range) gets one line on standard output naming the key,
// the value and what is used instead; so does a default file that cannot be
// written, which is then absent, never partial.
//
// The file format has quirks that are part of it: keys are case-sensitive, a key
// also matches the start of a longer word, only a ';' in the first column starts
// a comment, and lines are read in pieces of at most 127 characters.

#include <cstdio>

#include "engine/settings.h"

constexpr const char* CONFIG_FILE_NAME = "config.ini";

// Stores the defaults, then reads "config.ini". Returns false when the file
// cannot be opened or is not a regular file (a FIFO, a device, a directory);
// the defaults then stay. The default file is written when nothing of that
// name exists; anything else there is left as it is, with a line saying why
// it gives no settings ("config.ini: not a regular file; using the defaults").
bool loadConfig(Settings* record);

// Reads the settings from an open file over the record, which holds the
// defaults: the value keys within their ranges, the flag keys, the aspect.
// Prints a line for each value it cannot use. Leaves the file rewound and open.
void readConfig(FILE* file, Settings* record);

// Creates "config.ini" from the record when no file of that name exists yet,
// whole or not at all: the text goes to a temporary file in the same folder
// that gets the name once it is on the disk. On a failure prints one line with
// the reason and leaves no file behind; a run killed while writing may leave
// the temporary file ("config.ini.tmp-PID-N"), never a partial "config.ini".
void writeDefaultConfig(Settings* record);

// The key's value parsed as a base-10 int (0 when the key is missing or holds
// no number; clamped to the int range). Rewinds the file.
int readConfigInt(FILE* file, const char* key);

// Copies the text after the '=' of the key's first matching line (newline
// included) into value, a buffer of 128 bytes; leaves it untouched when no line
// matches. Always rewinds the file.
void findConfigValue(FILE* file, char* value, const char* key);
