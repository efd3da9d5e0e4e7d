// Keeps every library and test program non-empty while its folders fill.
