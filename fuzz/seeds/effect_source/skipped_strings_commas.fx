// A string a backslash-newline cuts in a left-out line, commas where #if allows them, stray bytes.
#if 0
"left out \\

#else
float shown;
#endif
#if 0 && (1, 2) || (1 ? 1 : (2, 3)) || (0 ? 1, 2 : 3)
float commas;
#endif
#error bytes ÿ
