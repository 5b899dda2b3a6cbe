#pragma once

// INI-file settings ("[section]" lines, then "key=value" lines). Sections and keys match
// without regard to ASCII case; values are trimmed of surrounding blanks and of one pair of
// surrounding double quotes. Main thread only (file I/O).

/** Reads key in section of file into out. Copies the default (null counts as "") when the
    file, section or key is missing. The text is cut to outSize - 1 bytes and always
    zero-terminated; nothing is written when out is null or outSize <= 0.
    Returns the number of bytes copied, without the terminator. */
int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                            char* out, int outSize, const char* file);

/** Sets key in section of file to value, keeping every other line. A null value removes the key;
    a null key removes the whole section. The file is replaced atomically (AtomicWriteFile: a
    link is written through, a read-only file refused), so readers never see half a file, and
    left alone when nothing changes. Returns false, leaving the file untouched, when it cannot
    be read or written or when section, key or value hold a line break (or key holds '=' or
    starts with '['). */
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);
