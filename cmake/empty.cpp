// A static library needs one source file; this one is empty.
